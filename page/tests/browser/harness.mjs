// Shared set-up of the browser tests: Debian's Chromium through
// playwright-core, a local server for the built page and the versions list,
// and the plug-in's glue functions as the web view injects them.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
export const PAGE_PATH = process.env.KELO_PAGE ?? join(root, "build/page/kelo.html");
export const WASM_PATH = process.env.KELO_WASM ?? join(root, "build/wasm/kelo.wasm");
const CHROMIUM = process.env.KELO_CHROMIUM ?? "/usr/bin/chromium";

// Serves the page at / and the versions document at /plugins/versions.json
// (`versions` is the object to serve; null answers 404).
export async function serve() {
  const html = await readFile(PAGE_PATH);
  const state = { versions: null, versionRequests: 0 };
  const server = createServer((request, response) => {
    const headers = { "Access-Control-Allow-Origin": "*", "Cache-Control": "no-store" };
    if (request.url === "/" || request.url === "/kelo.html") {
      response.writeHead(200, { ...headers, "Content-Type": "text/html; charset=utf-8" });
      response.end(html);
    } else if (request.url === "/favicon.ico") {
      response.writeHead(204, headers);
      response.end();
    } else if (request.url === "/plugins/versions.json") {
      state.versionRequests++;
      if (state.versions) {
        response.writeHead(200, { ...headers, "Content-Type": "application/json" });
        response.end(JSON.stringify(state.versions));
      } else {
        response.writeHead(404, headers);
        response.end();
      }
    } else {
      response.writeHead(404, headers);
      response.end();
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const url = `http://127.0.0.1:${server.address().port}`;
  return { url, state, close: () => new Promise((done) => server.close(done)) };
}

// The glue functions of the plug-in's web view, recording every call with its time.
const GLUE = `
  window.__calls = [];
  const record = (name) => function (...args) { window.__calls.push({ name, args, time: performance.now() }); };
  window.postMessage = record("postMessage");
  window.editParameter = record("editParameter");
  window.setParameterValue = record("setParameterValue");
  window.setState = record("setState");
`;

// Opens the built editor in a fresh browser with its own new profile.
// Options: `glue` (inject the stubs), `site` (the versions list's address,
// default the local server), `viewport` and `screen` sizes, `reducedMotion`.
export async function openPage(server, options = {}) {
  const profile = await mkdtemp(join(tmpdir(), "kelo-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
    ],
    viewport: options.viewport ?? { width: 1240, height: 900 },
    reducedMotion: options.reducedMotion ?? "no-preference",
    deviceScaleFactor: options.deviceScaleFactor ?? 1,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  await page.addInitScript(`window.KELO_SITE = ${JSON.stringify(options.site ?? server.url)};`);
  // The screen stays as given while the window is resized (the browser's own
  // emulation would shrink it with the viewport).
  const screen = options.screen ?? { width: 1920, height: 1200 };
  await page.addInitScript(`{
    const size = { width: ${screen.width}, height: ${screen.height}, availWidth: ${screen.width}, availHeight: ${screen.height} };
    for (const name in size) Object.defineProperty(Screen.prototype, name, { get: () => size[name], configurable: true });
  }`);
  if (options.glue) await page.addInitScript(GLUE);
  if (options.initScript) await page.addInitScript(options.initScript);
  await page.goto(`${server.url}/`);
  await page.waitForSelector(".panel .panel-body");
  return {
    page,
    errors,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

export const calls = (page) => page.evaluate(() => window.__calls);
export const clearCalls = (page) => page.evaluate(() => (window.__calls.length = 0));
export const messages = async (page) =>
  (await calls(page)).filter((call) => call.name === "postMessage").map((call) => call.args[0]);

// Presses a tab by its label.
export const showPage = (page, label) => page.getByRole("tab", { name: label, exact: true }).click();

// The centre of an element in page coordinates.
export async function centre(locator) {
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

export const dial = (page, name) => page.getByRole("slider", { name, exact: true });

// The value text of the knob with this accessible name.
export const knobText = (page, name) => dial(page, name).getAttribute("aria-valuetext");

// Drags from the centre of a locator by (dx, dy) in small steps.
export async function drag(page, locator, dx, dy, { steps = 10, shift = false } = {}) {
  const { x, y } = await centre(locator);
  if (shift) await page.keyboard.down("Shift");
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps });
  await page.mouse.up();
  if (shift) await page.keyboard.up("Shift");
}

// Taps the centre of a locator (press and release in place).
// A tap (with an optional sideways wobble) dispatched inside the page in one go,
// so a slow machine cannot stretch it past the tap's time limit. With `count`,
// resolves to how many elements match count.selector count.after ms later, timed
// in the page too (so the check keeps its place among the page's own timers).
export function tap(page, locator, wobble = 0, count = null) {
  return locator.evaluate(
    (dial, [dx, then]) =>
      new Promise((done) => {
        const box = dial.getBoundingClientRect();
        const x = box.x + box.width / 2;
        const y = box.y + box.height / 2;
        const at = (clientX) => ({ clientX, clientY: y, pointerId: 7, bubbles: true, button: 0 });
        dial.dispatchEvent(new PointerEvent("pointerdown", at(x)));
        if (dx) dial.dispatchEvent(new PointerEvent("pointermove", at(x + dx)));
        dial.dispatchEvent(new PointerEvent("pointerup", at(x + dx)));
        if (!then) return done();
        setTimeout(() => done(document.querySelectorAll(then.selector).length), then.after);
      }),
    [wobble, count],
  );
}
export function tapsInPage(page, name, times) {
  return page.evaluate(
    ([label, offsets]) =>
      new Promise((done) => {
        const dial = document.querySelector(`.dial[aria-label="${label}"]`);
        const box = dial.getBoundingClientRect();
        const at = { clientX: box.x + box.width / 2, clientY: box.y + box.height / 2, pointerId: 7, bubbles: true, button: 0 };
        offsets.forEach((offset, i) =>
          setTimeout(() => {
            dial.dispatchEvent(new PointerEvent("pointerdown", at));
            dial.dispatchEvent(new PointerEvent("pointerup", at));
            if (i === offsets.length - 1) done();
          }, offset),
        );
      }),
    [name, times],
  );
}

// Runs `action` and waits for the next full redraw of the panel, which
// replaces its header.
export async function redrawn(page, action) {
  await page.evaluate(() => (document.querySelector(".panel-header").dataset.before = "yes"));
  await action();
  await page.waitForFunction(() => !document.querySelector('.panel-header[data-before="yes"]'));
}

// The plug-in's calls into the page.
export const parameterChanged = (page, index, value) =>
  page.evaluate(([i, v]) => window.parameterChanged(i, v), [index, value]);
export const stateChanged = (page, key, value) =>
  page.evaluate(([k, v]) => window.stateChanged(k, v), [key, value]);
export const base64 = (text) => Buffer.from(text, "utf8").toString("base64");

// Runs `body` on a freshly opened page with the plug-in's glue functions, then
// checks the console stayed free of errors (missing resources aside).
export async function withGluedPage(server, body, options = {}) {
  const opened = await openPage(server, { glue: true, ...options });
  try {
    await body(opened.page);
    assert.deepEqual(opened.errors.filter((text) => !text.includes("404")), []);
  } finally {
    await opened.close();
  }
}
