// Accessible names, the modal dialog (focus trap, Escape, Enter), saving a
// preset, and the version button with its update check.
import { after, before, beforeEach, test } from "node:test";
import assert from "node:assert/strict";
import { clearCalls, messages, openPage, serve, showPage } from "./harness.mjs";

let server;
before(async () => {
  server = await serve();
});
after(() => server.close());
beforeEach(() => {
  server.state.versions = null;
});

async function withPage(body, options = {}) {
  const opened = await openPage(server, { glue: true, ...options });
  try {
    await body(opened.page);
  } finally {
    await opened.close();
  }
}

const focused = (page) =>
  page.evaluate(() => document.activeElement.getAttribute("aria-label") ?? document.activeElement.textContent);

test("every button, knob and field on every page has an accessible name", () =>
  withPage(async (page) => {
    const session = await page.context().newCDPSession(page);
    const unnamed = [];
    for (const label of ["Pads", "Rhythm", "Kit", "Matrix", "FX", "Presets"]) {
      await showPage(page, label);
      const { nodes } = await session.send("Accessibility.getFullAXTree");
      for (const node of nodes) {
        const role = node.role?.value;
        if (!["button", "slider", "combobox", "spinbutton", "checkbox", "tab", "radio"].includes(role)) continue;
        if (node.ignored) continue;
        if (!node.name?.value?.trim()) unnamed.push(`${label}: ${role} ${node.backendDOMNodeId}`);
      }
    }
    assert.deepEqual(unnamed, []);
    // Knobs are sliders with their value as text.
    await showPage(page, "FX");
    const tone = page.getByRole("slider", { name: "Master Volume" });
    assert.equal(await tone.getAttribute("aria-valuetext"), "60%");
  }));

test("the dialog traps focus, Escape dismisses it, Enter saves; saving replaces a preset of that name", () =>
  withPage(async (page) => {
    const save = page.getByRole("button", { name: "Save" });
    assert.equal(await save.getAttribute("title"), "save as your own preset");
    await save.click();
    const dialog = page.getByRole("dialog", { name: "Save as your own preset" });
    await dialog.waitFor();
    assert.equal(
      await dialog.locator(".dialog-text").textContent(),
      "Your presets are kept on this computer, for every project. Find them under Presets › My presets.",
    );
    const field = dialog.getByRole("textbox", { name: "Preset name" });
    assert.equal(await field.inputValue(), "Kelo");
    assert.equal(await page.evaluate(() => [document.activeElement.selectionStart, document.activeElement.selectionEnd].join()), "0,4");
    // Tab cycles field → Save → Cancel → field, Shift+Tab back.
    await page.keyboard.press("Tab");
    assert.equal(await focused(page), "Save");
    await page.keyboard.press("Tab");
    assert.equal(await focused(page), "Cancel");
    await page.keyboard.press("Tab");
    assert.equal(await focused(page), "Preset name");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await focused(page), "Cancel");
    await clearCalls(page);
    await page.keyboard.press("Escape");
    assert.equal(await dialog.count(), 0);
    assert.deepEqual(await messages(page), [], "nothing saved");
    assert.equal(await focused(page), "Save", "focus goes back");
    // Save twice under one name: one entry.
    for (let i = 0; i < 2; i++) {
      await save.click();
      await field.fill("  My sound ");
      await page.keyboard.press("Enter");
    }
    assert.equal(await page.locator("#toast").textContent(), 'Saved the Kelo preset "My sound"');
    assert.equal(await page.locator(".preset-label").textContent(), "My sound");
    const list = JSON.parse(await page.evaluate(() => localStorage.getItem("lumstedKeloPresets")));
    assert.deepEqual(list.map((preset) => [preset.name, preset.category]), [["My sound", "latin"]]);
    assert.equal(list[0].patch.k1Model, 0);
    const stored = (await messages(page)).filter((text) => text.startsWith("plugin store lumstedKeloPresets|"));
    assert.equal(stored.length, 2);
    assert.deepEqual(JSON.parse(Buffer.from(stored[1].split("|")[1], "base64").toString()), list);
    // A click on the shade dismisses.
    await save.click();
    await page.mouse.click(5, 5);
    assert.equal(await dialog.count(), 0);
  }));

test("no versions list: the button shows the version and offers the product page", () =>
  withPage(async (page) => {
    const button = page.getByRole("button", { name: "v0.6.3" });
    assert.equal(await button.getAttribute("title"), "Kelo 0.6.3. Click for updates and older versions.");
    await button.click();
    const dialog = page.getByRole("dialog", { name: "Kelo 0.6.3" });
    assert.equal(
      await dialog.locator(".dialog-text").textContent(),
      "Could not load the list of Kelo versions. Check your internet connection, or find them on the Kelo page.",
    );
    assert.equal(await focused(page), "Open the page");
    await clearCalls(page);
    await dialog.getByRole("button", { name: "Open the page" }).click();
    assert.deepEqual(await messages(page), [`plugin open ${server.url}/plugins/kelo/`]);
  }));

test("a newer version: the button says so; Download opens its zip and explains the install", async () => {
  server.state.versions = {
    kelo: {
      name: "Kelo",
      versions: [
        { version: "0.7.1", date: "2025-03-05", note: "Faster pads" },
        { version: "0.6.3", date: "2024-12-24", note: "Fixes" },
      ],
    },
  };
  const requests = server.state.versionRequests;
  await withPage(async (page) => {
    const button = page.getByRole("button", { name: "⬆ 0.7.1" });
    await button.waitFor();
    assert.equal(server.state.versionRequests, requests + 1, "fetched once");
    assert.equal(await button.getAttribute("title"), "You have Kelo 0.6.3. Update to 0.7.1: Faster pads");
    assert.match(await button.getAttribute("class"), /update/);
    await showPage(page, "FX");
    await page.getByRole("button", { name: "⬆ 0.7.1" }).click();
    const dialog = page.getByRole("dialog", { name: "Kelo versions" });
    assert.equal(await dialog.locator(".dialog-text").textContent(), "You have 0.6.3. Kelo 0.7.1 is out. Pick a version and download it.");
    assert.deepEqual(await dialog.locator(".version-head").allTextContents(), ["0.7.1 (newest)", "0.6.3 (installed)"]);
    assert.deepEqual(await dialog.locator(".version-detail").allTextContents(), ["5 Mar 2025: Faster pads", "24 Dec 2024: Fixes"]);
    assert.equal(await dialog.getByRole("radio").first().isChecked(), true);
    await clearCalls(page);
    await dialog.getByRole("button", { name: "Download" }).click();
    assert.deepEqual(await messages(page), [
      `plugin open ${server.url}/plugins/kelo/download/versions/Kelo-0.7.1-Windows.zip`,
    ]);
    const installing = page.getByRole("dialog", { name: "Installing Kelo 0.7.1" });
    assert.match(await installing.locator(".dialog-text").textContent(), /Kelo-0\.7\.1-Windows\.zip/);
    await installing.getByRole("button", { name: "OK" }).click();
    assert.equal(await page.getByRole("dialog").count(), 0);
    assert.equal(server.state.versionRequests, requests + 1, "still once per page life");
  });
});

test("the newest installed: nothing preselected, Download without a choice asks for one", async () => {
  server.state.versions = { kelo: { name: "Kelo", versions: [{ version: "0.6.3", date: "2024-12-24", note: "Fixes" }] } };
  await withPage(async (page) => {
    await page.waitForTimeout(300);
    await page.getByRole("button", { name: "v0.6.3" }).click();
    const dialog = page.getByRole("dialog", { name: "Kelo versions" });
    assert.equal(
      await dialog.locator(".dialog-text").textContent(),
      "You have 0.6.3, the newest. If an update causes trouble, pick an older one here.",
    );
    assert.deepEqual(await dialog.locator(".version-head").allTextContents(), ["0.6.3 (newest, installed)"]);
    assert.equal(await dialog.getByRole("radio").isChecked(), false);
    await clearCalls(page);
    await dialog.getByRole("button", { name: "Download" }).click();
    assert.equal(await page.locator("#toast").textContent(), "Pick a version first.");
    assert.deepEqual(await messages(page), []);
  });
});

test("the toast shows at once, sits 16 px above the bottom and fades 3.5 s after the latest", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    await page.locator(".source-chip").first().click();
    await page.getByRole("slider", { name: "Steps" }).click();
    const toast = page.locator("#toast");
    assert.equal(await toast.evaluate((element) => getComputedStyle(element).opacity), "1");
    const box = await toast.boundingBox();
    const height = await page.evaluate(() => innerHeight);
    assert.ok(Math.abs(height - 16 - (box.y + box.height)) < 1.5);
    assert.equal(await toast.evaluate((element) => getComputedStyle(element).pointerEvents), "none");
    await page.waitForTimeout(3000);
    await page.getByRole("slider", { name: "Steps" }).click();
    await page.waitForTimeout(1000);
    assert.equal(await toast.evaluate((element) => getComputedStyle(element).opacity), "1", "restarted");
    await page.waitForTimeout(3300);
    assert.equal(await toast.evaluate((element) => getComputedStyle(element).opacity), "0");
  }, { viewport: { width: 1240, height: 552 } }));
