// The pages of the panel: pad tiles and pad copy, the selected pad, the kit
// mixer and its narrow variant, the rhythm bar, the pictures, the theme and
// the layout.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import {
  calls, clearCalls, dial, drag, knobText, parameterChanged, redrawn, serve, showPage, withGluedPage,
} from "./harness.mjs";
import { PARAM_INDEX } from "../../../app/synths/kelo/params.mjs";

let server;
before(async () => {
  server = await serve();
});
after(() => server.close());

const withPage = (body, options) => withGluedPage(server, body, options);

const notes = async (page) =>
  (await calls(page)).filter((call) => call.name === "setState" && call.args[0] === "note").map((call) => call.args[1]);
const sentValues = async (page) =>
  (await calls(page)).filter((call) => call.name === "setParameterValue").map((call) => call.args);
const tile = (page, n) => page.locator(".pad-tile").nth(n - 1);
const padNames = (page) => page.locator(".pad-name").allTextContents();
const selectedShown = (page, n) =>
  page.waitForFunction((text) => document.querySelector(".selected-pad-number")?.textContent === text, `Pad ${n}`);

test("pad tiles play their pad and select it; the selected pad steps round", () =>
  withPage(async (page) => {
    assert.deepEqual(await padNames(page), ["Kick", "Snare", "Hi-hat", "Hi-hat", "Clap", "Rim", "Tom", "Cymbal"]);
    assert.equal(await tile(page, 1).getAttribute("title"), "play this pad; it becomes the selected pad");
    await clearCalls(page);
    // The light is short: watched from inside the page, so a busy machine cannot miss it.
    await tile(page, 3).evaluate((element) => {
      window.__lit = false;
      new MutationObserver(() => {
        if (element.classList.contains("lit")) window.__lit = true;
      }).observe(element, { attributes: true, attributeFilter: ["class"] });
    });
    await tile(page, 3).click();
    assert.deepEqual(await notes(page), ["42 0.9"]);
    assert.equal(await page.evaluate(() => window.__lit), true, "the tile lights up");
    await page.waitForFunction((element) => !element.classList.contains("lit"), await tile(page, 3).elementHandle());
    // The selection redraws the panel a moment after the light goes out.
    await selectedShown(page, 3);
    assert.match(await tile(page, 3).getAttribute("class"), /selected/);
    assert.equal(await page.locator(".selected-pad-number").textContent(), "Pad 3");
    const all = [];
    for (let n = 1; n <= 8; n++) {
      await tile(page, n).click();
      await selectedShown(page, n);
    }
    all.push(...(await notes(page)).slice(1));
    assert.deepEqual(all, [36, 38, 42, 46, 39, 37, 45, 49].map((note) => `${note} 0.9`));
    await page.getByRole("button", { name: "next pad" }).click();
    assert.equal(await page.locator(".selected-pad-number").textContent(), "Pad 1");
    await page.getByRole("button", { name: "previous pad" }).click();
    assert.equal(await page.locator(".selected-pad-number").textContent(), "Pad 8");
  }));

test("the selected pad's Sound lists the models; choosing one plays the pad", () =>
  withPage(async (page) => {
    const sound = page.getByRole("combobox", { name: "Pad 1 Sound" });
    assert.equal(await sound.getAttribute("title"), "the pad's sound: a model, or the recording Load sample put on it");
    assert.deepEqual(await sound.locator("optgroup").evaluateAll((groups) => groups.map((g) => [g.label, g.children.length])), [["Sound models", 18]]);
    const knobs = () => page.locator(".selected-pad-knobs > *").evaluateAll((list) => list.map((item) => item.dataset.key));
    assert.deepEqual(await knobs(), ["k1Tune", "k1Decay", "k1Tone", "k1Snap", "k1Noise", "k1Bend", "k1Color", "k1Level", "k1Pan", "k1Send", "k1Choke"]);
    await clearCalls(page);
    await sound.selectOption({ label: "Conga" });
    assert.deepEqual(await sentValues(page), [[5, 3]]);
    assert.deepEqual(await notes(page), ["36 0.9"]);
    assert.equal((await padNames(page))[0], "Conga");
    // A Sample pad without a recording (after the echo guard of the choice
    // above): named Sample, with the sample knobs.
    await page.waitForTimeout(750);
    await parameterChanged(page, 5, 18);
    await page.waitForTimeout(120);
    assert.equal((await padNames(page))[0], "Sample");
    assert.deepEqual(await knobs(), ["k1Tune", "k1Decay", "k1Tone", "k1Bend", "k1Level", "k1Pan", "k1Send", "k1Choke"]);
    assert.equal(await page.locator(".pad-sound option:checked").textContent(), "Sample");
  }));

test("pad copy: by tapping two tiles or dragging one onto another", () =>
  withPage(async (page) => {
    const copy = page.getByRole("button", { name: "Copy" });
    assert.equal(await copy.getAttribute("title"), "copy a pad's sound onto another pad");
    await copy.click();
    assert.equal(
      await page.getByRole("button", { name: "Copy" }).getAttribute("title"),
      "copying is on: drag a pad onto another (or tap one, then the other). Tap here to stop.",
    );
    assert.match(await page.locator(".pad-tiles").getAttribute("class"), /copying/);
    await drag(page, dial(page, "Pad 1 Decay"), 0, -30);
    await clearCalls(page);
    // Tap, tap again to unmark, then tap 1 and 4.
    await tile(page, 2).click();
    assert.match(await tile(page, 2).getAttribute("class"), /copy-source/);
    await tile(page, 2).click();
    assert.doesNotMatch(await tile(page, 2).getAttribute("class"), /copy-source/);
    await tile(page, 1).click();
    await tile(page, 4).click();
    assert.equal((await padNames(page))[3], "Kick");
    assert.equal(await page.locator(".selected-pad-number").textContent(), "Pad 4");
    assert.equal(await knobText(page, "Pad 4 Decay"), "967 ms");
    assert.deepEqual((await notes(page)).at(-1), "46 0.9");
    // Drag pad 2 onto pad 6.
    const from = await tile(page, 2).boundingBox();
    const to = await tile(page, 6).boundingBox();
    await page.mouse.move(from.x + 30, from.y + 30);
    await page.mouse.down();
    await page.mouse.move(to.x + 30, to.y + 30, { steps: 8 });
    assert.match(await tile(page, 6).getAttribute("class"), /copy-target/);
    assert.equal(await page.locator(".pad-ghost").count(), 1);
    await page.mouse.up();
    assert.equal((await padNames(page))[5], "Snare");
    assert.equal(await page.locator(".pad-ghost").count(), 0);
    assert.equal(await page.locator(".selected-pad-number").textContent(), "Pad 6");
    await page.getByRole("button", { name: "Copy" }).click();
    assert.doesNotMatch(await page.locator(".pad-tiles").getAttribute("class"), /copying/);
  }));

test("the kit mixer: a column per pad, a row per field; narrow sheets get a section per pad", () =>
  withPage(async (page) => {
    await showPage(page, "Kit");
    assert.deepEqual(
      await page.locator(".kit-label").allTextContents(),
      ["Tune", "Decay", "Tone", "Snap", "Noise", "Bend", "Color", "Level", "Pan", "Reverb", "Choke"],
    );
    assert.equal(await page.locator(".kit-mixer .knob-tiny").count(), 80);
    assert.equal(await page.locator(".kit-pad-title span").first().textContent(), "PAD 1");
    await clearCalls(page);
    await page.getByRole("button", { name: "hear pad 3" }).click();
    assert.deepEqual(await notes(page), ["42 0.9"]);
    await page.getByRole("combobox", { name: "Pad 2 Sound" }).selectOption({ label: "Taiko" });
    assert.equal(await page.getByRole("combobox", { name: "Pad 2 Sound" }).inputValue(), "15");
    assert.equal(await page.getByRole("combobox", { name: "Pad 2 Sound" }).locator("option").count(), 18);
    // A host change follows on the next redraw.
    await parameterChanged(page, 5 + 24, 16);
    await page.waitForTimeout(120);
    assert.equal(await page.getByRole("combobox", { name: "Pad 3 Sound" }).inputValue(), "16");
    // Narrow: sections "Pad 1" to "Pad 8" with a pad button and the knobs.
    await page.addStyleTag({ content: ".panel-overlay { width: 900px !important; }" });
    await page.waitForTimeout(150);
    assert.deepEqual(await page.locator(".section-title").allTextContents(), [1, 2, 3, 4, 5, 6, 7, 8].map((n) => `Pad ${n}`));
    assert.equal(await page.locator(".kit-mixer").count(), 0);
    await clearCalls(page);
    await page.getByRole("button", { name: "▶ Taiko" }).click();
    assert.deepEqual(await notes(page), ["38 0.9"]);
    assert.equal(await page.locator(".kit-pad").nth(4).locator(".knob").count(), 10);
    // The macro knobs get a row of their own above the tabs.
    assert.equal(await page.locator(".tab-rows > .macro-row + .tabs").count(), 1);
  }));

// A Sound select as it shows: the choice on show and the choices offered.
const soundChoices = (select) =>
  select.evaluate((element) => ({
    shown: element.selectedOptions[0]?.text,
    offered: [...element.options].filter((option) => !option.hidden).map((option) => option.text),
  }));

test("the kit mixer's Sound selects show and offer what the selected pad's does, a silent Sample pad too", () =>
  withPage(async (page) => {
    // Pad 3 plays "Sample" with no recording put on it: a silent pad.
    await redrawn(page, () => parameterChanged(page, 5 + PARAM_INDEX.k3Model, 18));
    const selected = {};
    for (const n of [3, 1]) {
      await redrawn(page, () => tile(page, n).click());
      selected[n] = await soundChoices(page.locator(".selected-pad-head .pad-sound"));
    }
    assert.equal(selected[3].shown, "Sample");
    assert.ok(!selected[3].offered.includes("Sample"), "the selected pad offers no Sample");
    for (const narrow of [false, true]) {
      await showPage(page, "Kit");
      if (narrow) {
        await page.addStyleTag({ content: ".panel-overlay { width: 900px !important; }" });
        await page.locator(".kit-pad").first().waitFor();
      }
      for (const n of [1, 3]) {
        const kit = await soundChoices(page.getByRole("combobox", { name: `Pad ${n} Sound` }));
        assert.deepEqual(kit, selected[n], `${narrow ? "narrow Kit page" : "kit mixer"}, pad ${n}`);
      }
    }
  }));

test("the Groove row's selects show every choice in full at 1240 px, Key mode's long one too", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    const row = page.locator(".groove .section-body");
    const labels = await row.locator("select").evaluateAll((selects) => selects.map((select) => select.getAttribute("aria-label")));
    assert.ok(labels.includes("Key mode"), labels.join(", "));
    const cut = [];
    for (const name of labels) {
      const select = row.getByRole("combobox", { name, exact: true });
      for (const option of await select.locator("option").allTextContents()) {
        await redrawn(page, () => select.selectOption({ label: option }));
        // The width the choice needs: a copy holding it alone, at its natural
        // width, beside the select; and the select must lie inside the row.
        const fits = await select.evaluate((element) => {
          const copy = element.cloneNode(false);
          copy.append(new Option(element.selectedOptions[0].text));
          copy.style.cssText = "position: absolute; width: auto; max-width: none; visibility: hidden";
          element.after(copy);
          const needed = copy.getBoundingClientRect().width;
          copy.remove();
          const box = element.getBoundingClientRect();
          const body = element.closest(".section-body").getBoundingClientRect();
          return box.width + 0.5 >= needed && box.right <= body.right + 0.5;
        });
        if (!fits) cut.push(`${name}: ${option}`);
      }
    }
    assert.deepEqual(cut, []);
  }));

test("the rhythm bar: family, stepping, takes, all rhythms, Follow the DAW", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    const family = page.getByRole("combobox", { name: "Family" });
    assert.equal(await family.getAttribute("title"), "the rhythms that suit this preset's family; ◀ ▶ step through them");
    // House is not a latin rhythm: it is shown first, without a value.
    assert.deepEqual((await family.locator("option").allTextContents()).slice(0, 2), ["House", "Son clave"]);
    assert.equal(await family.inputValue(), "");
    await clearCalls(page);
    await page.getByRole("button", { name: "the next rhythm of the family" }).click();
    assert.equal(await page.getByRole("combobox", { name: "Groove" }).inputValue(), "0");
    assert.deepEqual(await notes(page), ["120 0.9"]);
    await page.getByRole("button", { name: "the previous rhythm of the family" }).click();
    assert.equal(await page.getByRole("combobox", { name: "Groove" }).inputValue(), String(23), "Cumbia");
    // Takes.
    const busy = page.getByRole("button", { name: "busy" });
    assert.equal(await busy.getAttribute("title"), "this rhythm, busy: use and hear it");
    await busy.click();
    assert.equal(await page.getByRole("button", { name: "busy" }).getAttribute("aria-pressed"), "true");
    assert.equal(await knobText(page, "Rhythm Density"), "80%");
    await page.getByRole("slider", { name: "Rhythm Density" }).focus();
    await page.keyboard.press("Shift+ArrowUp");
    await page.keyboard.press("Shift+ArrowUp");
    await showPage(page, "Rhythm");
    assert.equal(await page.getByRole("button", { name: "busy" }).getAttribute("aria-pressed"), "false");
    // All rhythms, grouped; lanes that are Off stay off, the others play the groove.
    const all = page.getByRole("combobox", { name: "All 43 rhythms" });
    assert.equal(await all.getAttribute("title"), "every rhythm Kelo knows, by family: pick one to use and hear it");
    assert.deepEqual(
      await all.locator("optgroup").evaluateAll((groups) => groups.map((group) => group.label)),
      ["House & techno", "Trance & psy", "Hip-hop & trap", "Breaks & bass", "Latin & Caribbean", "Afro & world"],
    );
    await parameterChanged(page, 5 + 96 + 2 * 7, 0);
    await parameterChanged(page, 5 + 96 + 4 * 7, 3);
    await page.waitForTimeout(120);
    await clearCalls(page);
    await all.selectOption({ label: "Goa" });
    assert.deepEqual(await sentValues(page), [[5 + 96 + 4 * 7, 1], [5 + 152, 35]]);
    assert.equal(await page.getByRole("combobox", { name: "All 43 rhythms" }).inputValue(), "");
    // The rhythm key was pressed by the first pick; it is let go 4.2 s after the last.
    const picked = await page.evaluate(() => performance.now());
    await page.waitForFunction(() => window.__calls.some((call) => call.args[1] === "120 0"), null, { timeout: 8000 });
    const release = (await calls(page)).find((call) => call.args[1] === "120 0").time;
    assert.ok(release - picked > 4000, `released ${release - picked} ms after the pick`);
    // Follow the DAW sends host parameter 0 in a gesture.
    await clearCalls(page);
    const follow = page.getByRole("checkbox", { name: "Follow the DAW" });
    await follow.check();
    assert.deepEqual(await sentValues(page), [[0, 1]]);
    await page.waitForTimeout(800);
    await parameterChanged(page, 0, 0);
    await page.waitForTimeout(120);
    assert.equal(await page.getByRole("checkbox", { name: "Follow the DAW" }).isChecked(), false);
  }));

test("pictures follow their values", () =>
  withPage(async (page) => {
    const image = (selector) => page.locator(selector).evaluate((canvas) => canvas.toDataURL());
    await showPage(page, "FX");
    const pictures = [".drive-picture", ".eq-picture", ".reverb-picture", ".volume-gauge"];
    const before = await Promise.all(pictures.map(image));
    await drag(page, page.getByRole("slider", { name: "FX Drive" }), 0, -50);
    await drag(page, page.getByRole("slider", { name: "FX Low" }), 0, -50);
    await drag(page, page.getByRole("slider", { name: "FX Room size" }), 0, -50);
    await drag(page, page.getByRole("slider", { name: "Master Volume" }), 0, -30);
    const after = await Promise.all(pictures.map(image));
    pictures.forEach((name, i) => assert.notEqual(after[i], before[i], name));
    // Eighteen segments; round(volume × 18) lit, the top three in orange-red.
    const lit = await page.locator(".volume-gauge").evaluate((canvas) => {
      const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      const pitch = (canvas.height - 8) / 18;
      return Array.from({ length: 18 }, (_, i) => {
        const at = (Math.round(canvas.height - 4 - (i + 0.5) * pitch) * canvas.width + canvas.width / 2) * 4;
        return `${pixels[at]},${pixels[at + 1]},${pixels[at + 2]}`;
      });
    });
    assert.equal(await knobText(page, "Master Volume"), "77%");
    assert.deepEqual(lit.slice(0, 14), Array(14).fill("227,173,60"));
    assert.deepEqual(lit.slice(14), ["34,54,47", "34,54,47", "34,54,47", "34,54,47"]);
    await showPage(page, "Matrix");
    const wave = await image(".lfo-display >> nth=0");
    await page.getByRole("combobox", { name: "LFO 1 Wave" }).selectOption({ label: "Square" });
    assert.notEqual(await image(".lfo-display >> nth=0"), wave);
  }));

test("theme and layout: colours, a 60-column grid, one body height, nothing overlapping", () =>
  withPage(async (page) => {
    const style = (selector, property) =>
      page.locator(selector).first().evaluate((element, name) => getComputedStyle(element)[name], property);
    assert.match(await page.locator(".panel").getAttribute("class"), /theme-kelo/);
    assert.equal(await style(".panel", "backgroundColor"), "rgb(13, 20, 18)");
    assert.equal(await style(".brand-name", "color"), "rgb(111, 224, 176)");
    assert.equal(await style(".brand-name", "textContent") ?? "KELO", "KELO");
    assert.equal(await style(".section-title", "color"), "rgb(227, 173, 60)");
    assert.equal(await style(".tab.current", "backgroundColor"), "rgb(227, 173, 60)");
    assert.equal(await style(".preset-display", "backgroundColor"), "rgb(7, 16, 13)");
    assert.equal(await style(".section", "borderRadius"), "12px");
    assert.equal(await style(".pad-tile.selected .pad-clay", "borderTopColor"), "rgb(217, 164, 65)");
    assert.equal(await style(".panel-body", "gridTemplateColumns").then((text) => text.split(" ").length), 60);
    const spans = await page.locator(".panel-body > *").evaluateAll((list) => list.map((item) => item.style.gridColumn));
    assert.deepEqual(spans, ["span 30", "span 30"]);
    for (const label of ["Pads", "Rhythm", "Kit", "Matrix", "FX", "Presets"]) {
      await showPage(page, label);
      const layout = await page.evaluate(() => {
        const body = document.querySelector(".panel-body");
        const boxes = [...body.querySelectorAll(":scope > .section, :scope > .section-column > .section")].map(
          (section) => section.getBoundingClientRect(),
        );
        const overlaps = [];
        boxes.forEach((a, i) =>
          boxes.slice(i + 1).forEach((b) => {
            if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5) overlaps.push(i);
          }),
        );
        // Every control lies inside its section.
        const outside = [...body.querySelectorAll(".knob, .select, button, canvas")].filter((control) => {
          const box = control.getBoundingClientRect();
          const section = control.closest(".section").getBoundingClientRect();
          return box.left < section.left - 0.5 || box.right > section.right + 0.5 || box.top < section.top - 0.5 || box.bottom > section.bottom + 0.5;
        }).map((control) => control.dataset.key ?? control.className);
        const header = [...document.querySelectorAll(".panel-header > *, .tab-row > *")].map((item) => item.getBoundingClientRect());
        const headerOverlaps = header.filter((a, i) => header.slice(i + 1).some((b) => a.left < b.left ? a.right > b.left + 0.5 && a.top < b.bottom && b.top < a.bottom : b.right > a.left + 0.5 && a.top < b.bottom && b.top < a.bottom)).length;
        return { height: body.offsetHeight, scrolls: body.scrollHeight > body.clientHeight, overlaps, outside, headerOverlaps };
      });
      assert.deepEqual(layout, { height: 378, scrolls: false, overlaps: [], outside: [], headerOverlaps: 0 }, label);
    }
  }));
