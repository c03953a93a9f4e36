// The page in a plain browser: no plug-in functions, nothing sent, nothing fails.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { existsSync } from "node:fs";
import {
  PAGE_PATH, WASM_PATH, centre, dial, drag, openPage, serve, showPage, tap,
} from "./harness.mjs";

let server;
before(async () => {
  server = await serve();
  server.state.versions = { kelo: { name: "Kelo", versions: [{ version: "0.6.3", date: "2025-01-01", note: "" }] } };
});
after(() => server.close());

test("the document is one HTML page: title, language, a body of only the toast before the script", async () => {
  const html = await readFile(PAGE_PATH, "utf8");
  assert.match(html, /^<!doctype html>\n<html lang="en">/);
  assert.match(html, /<meta charset="utf-8">/);
  assert.match(html, /<title>Kelo<\/title>/);
  assert.equal((html.match(/<style>/g) ?? []).length, 1);
  assert.equal((html.match(/<script>/g) ?? []).length, 1);
  // The toast is a live region: screen readers announce what it says.
  assert.match(html, /<body><div id="toast" role="status" aria-live="polite"><\/div><script>[^]*<\/script><\/body>/);
  assert.doesNotMatch(html, /<script src|<link /, "nothing is loaded from outside");
});

test("the engine module is embedded byte for byte", { skip: !existsSync(WASM_PATH) && "engine module not built" }, async () => {
  const html = await readFile(PAGE_PATH, "utf8");
  const wasm = await readFile(WASM_PATH);
  // A WebAssembly module's Base64 starts with the magic "\0asm" and version 1.
  const embedded = html.match(/"(AGFzbQEAAAA[A-Za-z0-9+/=]*)"/);
  assert.ok(embedded, "no module in the page");
  assert.deepEqual(Buffer.from(embedded[1], "base64"), wasm);
});

test("without the plug-in every page works and the console stays free of errors", async () => {
  const { page, errors, close } = await openPage(server);
  try {
    // Only the plug-in's three calls are new names on window (the test's
    // KELO_SITE is set in every frame, the comparison frame too).
    const names = await page.evaluate(() => {
      const frame = document.createElement("iframe");
      document.body.append(frame);
      const plain = new Set(Object.getOwnPropertyNames(frame.contentWindow));
      frame.remove();
      return Object.getOwnPropertyNames(window).filter((name) => !plain.has(name)).sort();
    });
    assert.deepEqual(names, ["parameterChanged", "programLoaded", "stateChanged"]);
    assert.equal(await page.evaluate(() => Object.getOwnPropertyDescriptor(window, "localStorage").value !== undefined), true);

    // Use a bit of everything.
    await drag(page, dial(page, "Pad 1 Decay"), 0, -40);
    await tap(page, dial(page, "Pad 1 Tone"));
    await page.waitForSelector(".value-popover");
    await page.getByRole("button", { name: "Default" }).click();
    await page.locator(".pad-tile").nth(2).click();
    await page.getByRole("button", { name: "▶ Listen" }).click();
    await page.getByRole("button", { name: "preset preview" }).click();
    for (const label of ["Rhythm", "Kit", "Matrix", "FX", "Presets", "Pads"]) await showPage(page, label);
    await showPage(page, "Rhythm");
    await page.getByRole("button", { name: "busy" }).click();
    await showPage(page, "Matrix");
    await page.getByRole("button", { name: "+ Add a modulation" }).click();
    await page.locator(".source-chip", { hasText: "Velocity" }).click();
    await showPage(page, "FX");
    await drag(page, dial(page, "FX Drive"), 0, -60);
    const chip = await centre(page.locator(".source-chip", { hasText: "Random" }));
    const knob = await centre(dial(page, "FX Glue"));
    await page.mouse.move(chip.x, chip.y);
    await page.mouse.down();
    await page.mouse.move(knob.x, knob.y, { steps: 8 });
    await page.mouse.up();
    await page.waitForSelector(".value-popover .slot-editor");
    await page.getByRole("button", { name: /^v0\.6\.3$|Kelo 0\.6\.3/ }).click();
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Save" }).click();
    await page.keyboard.press("Enter");
    // Saved once the preset is in the page's storage (slow on a busy machine).
    await page.waitForFunction(() => /"name":"Kelo"/.test(localStorage.getItem("lumstedKeloPresets") ?? ""));
    assert.deepEqual(errors, []);
    // The shim keeps what the page stored, in the page only.
    assert.equal(await page.evaluate(() => localStorage.getItem("lumstedPresetPreview")), "off");
    assert.match(await page.evaluate(() => localStorage.getItem("lumstedKeloPresets")), /"name":"Kelo"/);
  } finally {
    await close();
  }
});
