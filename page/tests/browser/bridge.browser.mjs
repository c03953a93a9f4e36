// The page with the plug-in's glue functions injected as the web view does:
// what it sends at boot, in edit gestures, for storage and window sizes, and
// what it does with the plug-in's calls.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import {
  base64, calls, clearCalls, dial, drag, knobText, messages, openPage, parameterChanged, serve,
  showPage, stateChanged,
} from "./harness.mjs";

let server;
before(async () => {
  server = await serve();
});
after(() => server.close());

// The first size request tells the design height.
async function designHeight(page) {
  const request = (await messages(page)).find((text) => text.startsWith("plugin size "));
  return Number(request.split(" ")[5]);
}

const windowStorage = (entries) =>
  base64(entries.map(([key, value]) => `${key}\t${base64(value)}\n`).join(""));

test("boot: eight rhythm key releases, a size request, then hello", async () => {
  const { page, close } = await openPage(server, { glue: true });
  try {
    const boot = (await calls(page)).map((call) => [call.name, ...call.args]);
    const height = await designHeight(page);
    assert.ok(height > 400 && height < 900, `design height ${height}`);
    assert.deepEqual(boot, [
      ...[120, 121, 122, 123, 124, 125, 126, 127].map((note) => ["setState", "note", `${note} 0`]),
      ["postMessage", `plugin size 1240 900 1240 ${height}`],
      ["postMessage", "plugin hello"],
    ]);
  } finally {
    await close();
  }
});

test("a knob drag is one edit gesture, ending 350 ms after the last value", async () => {
  const { page, close } = await openPage(server, { glue: true });
  try {
    await clearCalls(page);
    await drag(page, dial(page, "Pad 1 Tone"), 0, -60, { steps: 30 });
    await page.waitForTimeout(600);
    const index = 5 + 3; // engine parameter 3 is k1Tone
    const gesture = (await calls(page)).filter((call) => call.args[0] === index);
    const begins = gesture.filter((call) => call.name === "editParameter" && call.args[1] === true);
    const ends = gesture.filter((call) => call.name === "editParameter" && call.args[1] === false);
    const values = gesture.filter((call) => call.name === "setParameterValue");
    assert.equal(begins.length, 1);
    assert.equal(ends.length, 1);
    assert.ok(values.length >= 10, `${values.length} values`);
    assert.equal(gesture[0], begins[0]);
    assert.equal(gesture.at(-1), ends[0]);
    const wait = ends[0].time - values.at(-1).time;
    assert.ok(wait >= 349 && wait < 1000, `the gesture ended ${wait} ms after the last value`);
    assert.ok(Math.abs(values.at(-1).args[1] - (0.6 + 60 / 180)) < 0.02);
    // Only this parameter was sent.
    assert.deepEqual([...new Set((await calls(page)).map((call) => call.args[0]))], [index]);
  } finally {
    await close();
  }
});

test("host values arrive decoded; the echo of the page's own edit is ignored for 0.7 s", async () => {
  const { page, close } = await openPage(server, { glue: true });
  try {
    const index = 5 + 3;
    await drag(page, dial(page, "Pad 1 Tone"), 0, -36);
    assert.equal(await knobText(page, "Pad 1 Tone"), "80%");
    // The host reports 0.5 s and 0.8 s after the page's last value.
    const shown = await page.evaluate(
      (i) =>
        new Promise((done) => {
          const last = window.__calls.filter((call) => call.name === "setParameterValue").at(-1).time;
          const text = () => document.querySelector('.knob[data-key="k1Tone"] .knob-value').textContent;
          const seen = [];
          setTimeout(() => {
            window.parameterChanged(i, 0.1);
            setTimeout(() => seen.push(text()), 70);
          }, last + 500 - performance.now());
          setTimeout(() => {
            window.parameterChanged(i, 0.1);
            setTimeout(() => done([...seen, text()]), 100);
          }, last + 800 - performance.now());
        }),
      index,
    );
    assert.deepEqual(shown, ["80%", "10%"], "ignored within 0.7 s, applied after");
    assert.equal(await page.locator(".preset-label").textContent(), "Kelo*");
    // An option parameter travels as its list position: 2 is "1/8".
    await showPage(page, "Rhythm");
    await parameterChanged(page, 5 + 158, 2);
    await page.waitForTimeout(120);
    assert.equal(await page.getByRole("combobox", { name: "Step" }).inputValue(), "6");
    // A target travels as its position among "none" and the 119 targets.
    await parameterChanged(page, 5 + 178, 2);
    await parameterChanged(page, 5 + 177, 1);
    await showPage(page, "Matrix");
    assert.equal(await page.getByRole("combobox", { name: "Target 1" }).inputValue(), "k1Decay");
    // Indices without a parameter, and calls for unknown states, change nothing.
    await parameterChanged(page, 400, 1);
    await stateChanged(page, "somethingElse", "x");
    await page.evaluate(() => window.programLoaded(200));
    await page.waitForTimeout(120);
    assert.equal(await page.locator(".preset-label").textContent(), "Kelo*");
  } finally {
    await close();
  }
});

test("no redraw while a knob is pressed", async () => {
  const { page, close } = await openPage(server, { glue: true });
  try {
    const knob = dial(page, "Pad 1 Tone");
    await knob.evaluate((element) => (element.dataset.marked = "yes"));
    const box = await knob.boundingBox();
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down();
    await page.mouse.move(box.x + 20, box.y + 10, { steps: 3 });
    await parameterChanged(page, 5 + 4, 0.9);
    await page.waitForTimeout(150);
    assert.equal(await page.locator('.dial[data-marked="yes"]').count(), 1, "the pressed knob was not rebuilt");
    await page.mouse.up();
    // Values still land: the next redraw shows the host's Snap.
    await parameterChanged(page, 5 + 5, 0.1);
    await page.waitForTimeout(150);
    assert.equal(await page.locator('.dial[data-marked="yes"]').count(), 0);
    assert.equal(await knobText(page, "Pad 1 Snap"), "90%");
  } finally {
    await close();
  }
});

test("a knob under automation moves while the host's values stream in, not only after", async () => {
  const { page, close } = await openPage(server, { glue: true });
  try {
    // The host sends Pad 1 Tone every 30 ms, from 5% to 95%; before each
    // value the page's knob is read.
    const shown = await page.evaluate(
      (index) =>
        new Promise((done) => {
          const text = () => document.querySelector('.dial[aria-label="Pad 1 Tone"]').getAttribute("aria-valuetext");
          const seen = [];
          let step = 0;
          const timer = setInterval(() => {
            seen.push(text());
            if (step > 20) {
              clearInterval(timer);
              done(seen);
              return;
            }
            window.parameterChanged(index, 0.05 + step * 0.045);
            step++;
          }, 30);
        }),
      5 + 3,
    );
    const moving = new Set(shown.slice(1, -1));
    moving.delete("60%");
    assert.ok(moving.size >= 3, `while the values arrived the knob showed ${[...new Set(shown)].join(", ")}`);
    await page.waitForFunction(() => document.querySelector('.dial[aria-label="Pad 1 Tone"]').getAttribute("aria-valuetext") === "95%");
  } finally {
    await close();
  }
});

test("storage: page writes go out as store messages; a delivery is kept and not sent back", async () => {
  const { page, close } = await openPage(server, { glue: true });
  try {
    await clearCalls(page);
    await page.getByRole("button", { name: "preset preview" }).click();
    assert.deepEqual(await messages(page), [`plugin store lumstedPresetPreview|${base64("off")}`]);
    await clearCalls(page);
    await stateChanged(page, "windowStorage", windowStorage([["lumstedPresetPreview", "on"], ["other", "é"]]));
    assert.deepEqual(await messages(page), [], "nothing sent back");
    assert.equal(await page.evaluate(() => localStorage.getItem("other")), "é");
    assert.equal(await page.getByRole("button", { name: "preset preview" }).getAttribute("aria-pressed"), "true");
    await page.evaluate(() => localStorage.removeItem("other"));
    assert.deepEqual(await messages(page), ["plugin store other|"]);
  } finally {
    await close();
  }
});

test("window scale: a stored scale is clamped and asked for; resizing picks a new scale", async () => {
  const { page, close } = await openPage(server, { glue: true });
  try {
    const height = await designHeight(page);
    await page.setViewportSize({ width: 1240, height });
    await page.waitForTimeout(600);
    await clearCalls(page);
    // Already at the wanted size: no request.
    await stateChanged(page, "windowStorage", windowStorage([["keloWindowScale", "0"]]));
    assert.deepEqual(await messages(page), []);
    // "3" is clamped to 2, then limited to 90 % of the screen's 1200 px height.
    await stateChanged(page, "windowStorage", windowStorage([["keloWindowScale", "3"]]));
    const limited = Math.min(2, (1200 * 0.9) / height);
    assert.deepEqual(await messages(page), [
      `plugin size 1240 ${height} ${Math.round(1240 * limited)} ${Math.round(height * limited)}`,
    ]);
    await stateChanged(page, "windowStorage", windowStorage([["keloWindowScale", "0.2"]]));
    assert.equal((await messages(page)).at(-1), `plugin size 1240 ${height} ${Math.round(1240 * 0.45)} ${Math.round(height * 0.45)}`);
    // Back at scale 1; the host narrows the window to 930 px.
    await stateChanged(page, "windowStorage", windowStorage([["keloWindowScale", "1"]]));
    await page.waitForTimeout(600);
    await clearCalls(page);
    await page.setViewportSize({ width: 930, height });
    await page.waitForTimeout(300);
    assert.deepEqual(await messages(page), [], "nothing before the resizes settle");
    await page.waitForFunction(() => window.__calls.length >= 2);
    assert.deepEqual(await messages(page), [
      `plugin store keloWindowScale|${base64("0.75")}`,
      `plugin size 930 ${height} 930 ${Math.round(height * 0.75)}`,
    ]);
    assert.equal(await page.evaluate(() => document.documentElement.style.zoom), "0.75");
  } finally {
    await close();
  }
});

test("a change of content height asks for a new window size", async () => {
  const { page, close } = await openPage(server, { glue: true });
  try {
    const height = await designHeight(page);
    await clearCalls(page);
    // A narrow sheet stacks the sections: the panel grows.
    await page.addStyleTag({ content: ".panel-overlay { width: 900px !important; }" });
    await page.waitForTimeout(200);
    const request = (await messages(page)).find((text) => text.startsWith("plugin size"));
    assert.ok(request, "a size request");
    assert.ok(Number(request.split(" ")[5]) > height);
  } finally {
    await close();
  }
});

test("Listen sounds the rhythm key for 3.5 s; pad tiles play their notes", async () => {
  const { page, close } = await openPage(server, { glue: true });
  try {
    await clearCalls(page);
    await page.getByRole("button", { name: "▶ Listen" }).click();
    await page.waitForTimeout(1000);
    await page.getByRole("button", { name: "▶ Listen" }).click();
    await page.locator(".pad-tile").nth(1).click();
    await page.waitForFunction(() => window.__calls.filter((call) => call.name === "setState").length >= 4, null, { timeout: 6000 });
    const notes = (await calls(page)).filter((call) => call.name === "setState");
    assert.deepEqual(notes.map((call) => call.args[1]), ["120 0.9", "120 0.9", "38 0.9", "120 0"]);
    const held = notes[3].time - notes[1].time;
    assert.ok(held >= 3490 && held < 5000, `released ${held} ms after the second press`);
  } finally {
    await close();
  }
});
