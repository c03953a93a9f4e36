// The version button and the update check against the maker's versions list.
import { h } from "./dom.mjs";
import {
  PRODUCT, compareVersions, downloadAddress, productEntry, versionButton, versionLabel,
} from "./versions.mjs";

// `site` is the maker's address; `send(text)` posts a plug-in message.
export function createUpdates({ version, site, send, dialog, notify, redraw }) {
  const { name, product } = PRODUCT;
  let entry = null;
  let fetched = false;

  // Fetched once per page life, bypassing any cache; failure means no list.
  function check() {
    if (fetched) return;
    fetched = true;
    fetch(`${site}/plugins/versions.json`, { cache: "no-store" })
      .then((response) => (response.ok ? response.json() : null))
      .then((document) => {
        entry = productEntry(document, product);
        if (entry) redraw();
      })
      .catch(() => {
        entry = null;
      });
  }

  function button() {
    const state = versionButton(version, entry, name);
    return h(
      `button.version${state.highlighted ? ".update" : ""}`,
      { type: "button", title: state.title, onclick: () => open() },
      state.text,
    );
  }

  async function open() {
    if (!entry) {
      const { index } = await dialog({
        title: `${name} ${version}`,
        text: `Could not load the list of ${name} versions. Check your internet connection, or find them on the ${name} page.`,
        buttons: ["Open the page", "Close"],
      });
      if (index === 0) send(`plugin open ${site}/plugins/${product}/`);
      return;
    }
    const newest = entry.versions[0].version;
    const newer = compareVersions(newest, version) > 0;
    const choices = h(
      "div.version-list",
      { attrs: { role: "radiogroup", "aria-label": `${name} versions` } },
      entry.versions.map((item, position) => {
        const label = versionLabel(entry, position, version);
        return h(
          "label.version-choice",
          {},
          h("input", { type: "radio", name: "kelo-version", value: item.version, checked: newer && position === 0 }),
          h("span.version-head", {}, label.head),
          h("span.version-detail", {}, label.detail),
        );
      }),
    );
    const { index } = await dialog({
      title: `${name} versions`,
      text: newer
        ? `You have ${version}. ${name} ${newest} is out. Pick a version and download it.`
        : `You have ${version}, the newest. If an update causes trouble, pick an older one here.`,
      content: choices,
      buttons: ["Download", "Close"],
    });
    if (index !== 0) return;
    const chosen = choices.querySelector("input:checked")?.value;
    if (!chosen) {
      notify("Pick a version first.");
      return;
    }
    const address = downloadAddress(site, entry, chosen, product);
    send(`plugin open ${address}`);
    const file = address.slice(address.lastIndexOf("/") + 1);
    await dialog({
      title: `Installing ${name} ${chosen}`,
      text:
        `Your browser downloads ${file}. Save your project and close the DAW. ` +
        `Unpack the zip and replace the plug-in's .vst3 folder with the new one ` +
        `(usually C:\\Program Files\\Common Files\\VST3), then open the DAW again. ` +
        `Your presets and projects stay as they are.`,
      buttons: ["OK"],
    });
  }

  return { check, button, open };
}
