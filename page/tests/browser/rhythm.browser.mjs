// The pattern view in the built page: the step lanes, the rhythm control row
// with Write MIDI by click and by drag, the header's Play rhythm with Loop,
// and the hits the page draws and drags out against the engine's own
// pattern file written by kelo-render.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { parseMidi } from "midi-file";
import { PARAM_INDEX, PARAMS, SLOT_NOTES } from "../../../app/synths/kelo/params.mjs";
import { calls, clearCalls, parameterChanged, serve, showPage, withGluedPage } from "./harness.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const KELO_RENDER = process.env.KELO_RENDER ?? join(root, "build/bin/kelo-render");
const HOST = { variation: 1, patternBars: 2, writePattern: 3, running: 4 };
const index = (key) => 5 + PARAM_INDEX[key];

let server;
before(async () => {
  server = await serve();
});
after(() => server.close());

const withPage = (body) => withGluedPage(server, body);

// The host value of an engine value: a value list's position, else the value.
function hostValue(key, value) {
  const param = PARAMS[PARAM_INDEX[key]];
  return param.kind === "list" ? param.list.findIndex((entry) => entry.value === value) : value;
}

// Runs `change` (host reports) and waits for the redraw it schedules: the
// panel's body is a new element then.
async function afterRedraw(page, change) {
  await page.evaluate(() => (document.querySelector(".panel-body").dataset.old = "yes"));
  await change();
  await page.waitForFunction(() => !document.querySelector(".panel-body").dataset.old);
}

// Settings (engine values) as the host reports them, all in one go (so the
// redraw waited for is the one after the last).
const report = (page, settings) =>
  afterRedraw(page, () =>
    page.evaluate((list) => list.forEach(([i, v]) => window.parameterChanged(i, v)),
      Object.entries(settings).map(([key, value]) => [index(key), hostValue(key, value)])),
  );

// The new lanes have cells once their pattern is drawn.
const lanesDrawn = (page) => page.locator(".step-cell").first().waitFor();
const notesSent = (page, count) =>
  page.waitForFunction(
    (wanted) => window.__calls.filter((call) => call.name === "setState" && call.args[0] === "note").length >= wanted,
    count,
  );

const byName = (list, name) => list.filter((call) => call.name === name);
const sent = async (page) => byName(await calls(page), "setParameterValue").map((call) => call.args);
const states = async (page) => byName(await calls(page), "setState").map((call) => [...call.args, call.time]);
const noteTexts = async (page) => (await states(page)).filter(([key]) => key === "note").map(([, value]) => value);
const lane = (page, n) => page.locator(".step-lane").nth(n - 1);
const knobHeadings = (page) => page.locator(".knob-heading").allTextContents();
const playButton = (page) => page.locator(".play-rhythm");
const cell = (page, n, s) => page.getByRole("button", { name: `Lane ${n} step ${s}`, exact: true });
const modeOf = (page, n) => page.getByRole("combobox", { name: `Lane ${n} Rhythm` }).inputValue();

// The lit cells as the page shows them: per lane, the value of each step (0: unlit).
const shownCells = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".step-lane")].map((row) =>
      [...row.querySelectorAll(".step-cell")].map((cell) =>
        cell.classList.contains("lit") ? Number(cell.style.getPropertyValue("--hit")) : 0,
      ),
    ),
  );
const litSteps = async (page, n) =>
  (await shownCells(page))[n - 1].flatMap((value, s) => (value > 0 ? [s + 1] : []));

// Drags the Write MIDI button 20 px and resolves to the message it sends.
async function dragWriteMidi(page) {
  const box = await page.locator(".write-midi").boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 20, y + 4, { steps: 4 });
  await page.mouse.up();
  await page.waitForFunction(() => window.__calls.some((call) => String(call.args[0]).startsWith("plugin dragmidi ")));
  return byName(await calls(page), "postMessage").map((call) => call.args[0]).find((text) => text.startsWith("plugin dragmidi "));
}

// kelo-render's pattern file for these engine settings.
async function renderedMidi(settings, bars, variation) {
  const folder = await mkdtemp(join(tmpdir(), "kelo-rhythm-"));
  try {
    const args = Object.entries(settings).flatMap(([key, value]) => ["--set", `${key}=${value}`]);
    await promisify(execFile)(KELO_RENDER, [
      ...args, "--rhythm", String(bars), "--variation", String(variation), "--seconds", "0",
      "--out", join(folder, "pattern.wav"), "--midi", join(folder, "pattern.mid"),
    ]);
    return new Uint8Array(await readFile(join(folder, "pattern.mid")));
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}

// Note-ons of a MIDI file with their absolute ticks.
function noteOns(bytes) {
  const midi = parseMidi(bytes);
  let tick = 0;
  const events = midi.tracks[0].map((event) => ({ ...event, tick: (tick += event.deltaTime) }));
  return { midi, events, ons: events.filter((event) => event.type === "noteOn") };
}

test("step lanes: knob columns with and without Euclid, the top row, titles", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    await lanesDrawn(page);
    // All lanes in Groove: Chance, Accent and Rolls only.
    assert.deepEqual(await knobHeadings(page), ["Chance", "Accent", "Rolls"]);
    assert.equal(await lane(page, 1).locator(".knob").count(), 3);
    assert.equal(await page.locator(".step-lanes-top .section-title").textContent(), "Step lanes");
    assert.deepEqual(
      await page.locator(".step-numbers span").evaluateAll((spans) =>
        spans.map((span) => `${span.textContent}${span.classList.contains("beat") ? "*" : ""}`)),
      ["1*", "2", "3", "4", "5*", "6", "7", "8", "9*", "10", "11", "12", "13*", "14", "15", "16"],
    );
    assert.equal(
      await lane(page, 2).locator(".knob").nth(2).getAttribute("title"),
      "Rolls (Snare): drag up or down · tap: exact value",
    );
    assert.equal(
      await cell(page, 1, 1).getAttribute("title"),
      "tap: the lane turns to Steps with what it plays now, and this step to a hit or a rest",
    );
    // One lane in Euclid: Hits and Rotate for every lane, empty where not Euclid.
    await page.getByRole("combobox", { name: "Lane 4 Rhythm" }).selectOption({ label: "Euclid" });
    assert.deepEqual(await knobHeadings(page), ["Hits", "Rotate", "Chance", "Accent", "Rolls"]);
    assert.equal(await lane(page, 4).locator(".knob").count(), 5);
    assert.equal(await lane(page, 1).locator(".knob").count(), 3);
    assert.equal(await lane(page, 1).locator(".lane-knob").count(), 5);
    assert.equal(await lane(page, 4).locator(".knob").first().getAttribute("title"), "Hits (Hi-hat): drag up or down · tap: exact value");
    // Geometry: 26 px rows, 124 px names, 96 px modes, 48 px knob columns, 24 px cells 3 px apart.
    const geometry = await lane(page, 4).evaluate((row) => {
      const [name, mode, steps, knob] = row.children;
      const [first, second] = steps.children;
      const width = (element) => Math.round(element.getBoundingClientRect().width);
      return [row.offsetHeight, width(name), width(mode), width(knob), first.offsetHeight,
        Math.round(second.getBoundingClientRect().left - first.getBoundingClientRect().right)];
    });
    assert.deepEqual(geometry, [26, 124, 96, 48, 24, 3]);
  }));

test("tapping cell 5 of a Groove lane that plays 1, 5, 9, 13 makes it Steps 1, 9, 13", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    await lanesDrawn(page);
    assert.deepEqual(await litSteps(page, 1), [1, 5, 9, 13]);
    await clearCalls(page);
    await cell(page, 1, 5).click();
    // Sent in parameter order.
    assert.deepEqual(await sent(page), [[index("r1Mode"), 3], [index("r1Steps"), 0x1101]]);
    assert.equal(await modeOf(page, 1), "3");
    assert.deepEqual(await litSteps(page, 1), [1, 9, 13]);
    assert.equal(await cell(page, 1, 5).getAttribute("title"), "tap: hit or rest");
    // In Steps the lane's own steps flip, in place: the grid stays the same element.
    await page.locator(".step-lanes-grid").evaluate((grid) => (grid.dataset.kept = "yes"));
    await clearCalls(page);
    await cell(page, 1, 2).click();
    assert.deepEqual(await sent(page), [[index("r1Steps"), 0x1103]]);
    await page.waitForFunction(() => document.querySelectorAll(".step-lane")[0].querySelectorAll(".step-cell.lit").length === 4);
    assert.deepEqual(await litSteps(page, 1), [1, 2, 9, 13]);
    assert.equal(await page.locator(".step-lanes-grid").getAttribute("data-kept"), "yes");
  }));

test("a lane's dot switches it off and on again in the mode it had, until a preset is loaded", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    await page.getByRole("combobox", { name: "Lane 4 Rhythm" }).selectOption({ label: "Euclid" });
    const dot = (n) => lane(page, n).locator(".lane-dot");
    assert.equal(await dot(4).getAttribute("title"), "switch Hi-hat's lane off");
    assert.equal(await dot(4).getAttribute("aria-pressed"), "true");
    await dot(4).click();
    assert.equal(await modeOf(page, 4), "0");
    assert.equal(await dot(4).getAttribute("title"), "switch Hi-hat's lane on again");
    assert.equal(await dot(4).getAttribute("aria-pressed"), "false");
    assert.match(await lane(page, 4).getAttribute("class"), /\boff\b/);
    assert.equal(await lane(page, 4).locator(".step-cell.lit").count(), 0);
    await dot(4).click();
    assert.equal(await modeOf(page, 4), "2", "Euclid again");
    // A program the host loads is a preset: the remembered modes are forgotten.
    await dot(4).click();
    await afterRedraw(page, () => page.evaluate(() => window.programLoaded(1)));
    await dot(4).click();
    assert.equal(await modeOf(page, 4), "1", "Groove after a preset");
    // A lane switched off by its select has no remembered mode: it comes back in Groove.
    await page.getByRole("combobox", { name: "Lane 7 Rhythm" }).selectOption({ label: "Off" });
    await dot(7).click();
    assert.equal(await modeOf(page, 7), "1");
  }));

test("New take sets a random seed and the lanes show the new take; the track select stays hidden", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    await lanesDrawn(page);
    const before = await shownCells(page);
    const newTake = page.getByRole("button", { name: "🎲 New take" });
    assert.equal(await newTake.getAttribute("title"), "another take of the variation (new seed): same groove, other details");
    await page.evaluate(() => (Math.random = () => 0.4567));
    await clearCalls(page);
    await newTake.click();
    assert.deepEqual(await sent(page), [[index("seed"), 456]]);
    assert.notDeepEqual(await shownCells(page), before);
    assert.equal(await page.locator(".rhythm-target").isHidden(), true);
  }));

test("Write MIDI by drag: the file name, the dragmidi message and its MIDI file; the ending click writes nothing", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    await report(page, { groove: 10 });
    await afterRedraw(page, () => parameterChanged(page, HOST.variation, 2));
    assert.equal(await page.getByRole("combobox", { name: "Variation" }).inputValue(), "2");
    await page.getByRole("combobox", { name: "Bars" }).selectOption({ label: "1 bar" });
    await clearCalls(page);
    const message = await dragWriteMidi(page);
    const [head, data] = message.split("|");
    assert.equal(head, "plugin dragmidi Kelo Bembé 12-8 v3 1 bar.mid");
    const bytes = new Uint8Array(Buffer.from(data, "base64"));
    const { midi, events, ons } = noteOns(bytes);
    assert.deepEqual([midi.header.format, midi.header.numTracks, midi.header.ticksPerBeat], [0, 1, 480]);
    const name = events.find((event) => event.type === "trackName").text;
    assert.equal(Buffer.from(name, "latin1").toString("utf8"), "Kelo Bembé 12/8");
    assert.equal(events.find((event) => event.type === "setTempo").microsecondsPerBeat, 500000);
    // 12 steps of a third of a beat: 160 ticks a step, the bar ends at 1920.
    assert.equal(events.at(-1).type, "endOfTrack");
    assert.equal(events.at(-1).tick, 1920);
    assert.ok(ons.length > 8 && ons.every((event) => event.channel === 9 && SLOT_NOTES.includes(event.noteNumber)));
    assert.deepEqual(bytes, await renderedMidi({ groove: 10 }, 1, 2), "the engine's own pattern file");
    // The click that ends the drag does nothing.
    await page.waitForTimeout(200);
    assert.deepEqual(await sent(page), []);
    assert.equal(await page.locator("#toast").textContent(), "");
  }));

test("Write MIDI by click: bars and variation, the trigger flipped 120 ms later, the toast", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    const write = page.locator(".write-midi");
    assert.equal(
      await write.getAttribute("title"),
      "Drag into a clip slot or onto a MIDI track: a clip with this rhythm and length. A click saves the MIDI file to Documents/Kelo Patterns.",
    );
    await page.getByRole("combobox", { name: "Bars" }).selectOption({ label: "8 bars" });
    await page.getByRole("combobox", { name: "Variation" }).selectOption({ label: "Variation B" });
    // The choice's gesture ends first, so the click opens its own.
    await page.waitForFunction(() => window.__calls.some((call) => call.name === "editParameter" && call.args[0] === 1 && !call.args[1]));
    await clearCalls(page);
    await write.click();
    await page.waitForFunction(() => window.__calls.some((call) => call.name === "setParameterValue" && call.args[0] === 3));
    const list = await calls(page);
    const values = byName(list, "setParameterValue");
    assert.deepEqual(values.map((call) => call.args), [[HOST.patternBars, 3], [HOST.variation, 1], [HOST.writePattern, 1]]);
    const begun = byName(list, "editParameter").filter((call) => call.args[1]);
    assert.deepEqual(begun.map((call) => call.args), [[2, true], [1, true], [3, true]]);
    const delay = values[2].time - values[0].time;
    assert.ok(delay >= 115 && delay < 1000, `trigger ${delay} ms after`);
    assert.equal(
      await page.locator("#toast").textContent(),
      "Wrote the MIDI pattern to Documents/Kelo Patterns: drag it into a clip",
    );
    // The next click flips the trigger back.
    await clearCalls(page);
    await write.click();
    await page.waitForFunction(() => window.__calls.some((call) => call.name === "setParameterValue" && call.args[0] === 3));
    assert.deepEqual((await sent(page)).at(-1), [HOST.writePattern, 0]);
  }));

test("Play rhythm: hold and latch send their notes; every button shows the state", () =>
  withPage(async (page) => {
    const button = playButton(page);
    assert.equal(await button.textContent(), "▶ Play rhythm");
    assert.equal(await button.getAttribute("title"), "play or stop the rhythm; it keeps going when you change the page");
    // Hold to play: the key is held until Stop.
    await clearCalls(page);
    await button.click();
    assert.deepEqual((await states(page)).map(([key, value]) => [key, value]), [["once", "0"], ["note", "120 0.9"]]);
    assert.equal(await button.textContent(), "■ Stop rhythm");
    assert.match(await button.getAttribute("class"), /\blit\b/);
    // A full redraw keeps the state: the new header's button says Stop too.
    await showPage(page, "Kit");
    assert.equal(await playButton(page).textContent(), "■ Stop rhythm");
    await clearCalls(page);
    await playButton(page).click();
    assert.deepEqual(await noteTexts(page), ["120 0"]);
    assert.equal(await playButton(page).textContent(), "▶ Play rhythm");
    // Latch: Play taps the key (0.9, 0 after 40 ms); Stop taps it again.
    await report(page, { playMode: 1 });
    for (const expected of ["■ Stop rhythm", "▶ Play rhythm"]) {
      await clearCalls(page);
      await playButton(page).click();
      await notesSent(page, 2);
      const notes = (await states(page)).filter(([key]) => key === "note");
      assert.deepEqual(notes.map(([, value]) => value), ["120 0.9", "120 0"]);
      const gap = notes[1][2] - notes[0][2];
      assert.ok(gap >= 35 && gap < 500, `released ${gap} ms after`);
      assert.equal(await playButton(page).textContent(), expected);
    }
  }));

test("a variation chosen while stopped only sends it; while playing the rhythm restarts 90 ms later on the new key", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    const variation = page.getByRole("combobox", { name: "Variation" });
    assert.equal(
      await variation.getAttribute("title"),
      "variation: each one is another take of the same groove (▶ Play plays this one)",
    );
    assert.deepEqual(
      await variation.locator("option").allTextContents(),
      ["A", "B", "C", "D", "E", "F", "G", "H"].map((letter) => `Variation ${letter}`),
    );
    await clearCalls(page);
    await variation.selectOption({ label: "Variation C" });
    await page.waitForTimeout(200);
    assert.deepEqual(await sent(page), [[HOST.variation, 2]]);
    assert.deepEqual(await states(page), []);
    await playButton(page).click();
    assert.deepEqual(await noteTexts(page), ["122 0.9"]);
    await clearCalls(page);
    await variation.selectOption({ label: "Variation E" });
    await notesSent(page, 2);
    assert.deepEqual(await sent(page), [[HOST.variation, 4]]);
    const notes = (await states(page)).filter(([key]) => key === "note");
    assert.deepEqual(notes.map(([, value]) => value), ["122 0", "124 0.9"]);
    const gap = notes[1][2] - notes[0][2];
    assert.ok(gap >= 85 && gap < 600, `restarted ${gap} ms later`);
    assert.equal(await playButton(page).textContent(), "■ Stop rhythm");
  }));

test("the plug-in's running below 0.5 stops the page's rhythm only 800 ms after Play, sending nothing", () =>
  withPage(async (page) => {
    await playButton(page).click();
    await clearCalls(page);
    await parameterChanged(page, HOST.running, 0);
    assert.equal(await playButton(page).textContent(), "■ Stop rhythm", "too soon after Play");
    await page.waitForTimeout(850);
    await parameterChanged(page, HOST.running, 0.2);
    assert.equal(await playButton(page).textContent(), "▶ Play rhythm");
    assert.deepEqual(await states(page), []);
    // Stopped: the next press plays again.
    await playButton(page).click();
    assert.deepEqual(await noteTexts(page), ["120 0.9"]);
  }));

test("Loop and the play-once bars set the state once; every Loop box agrees", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    const loop = page.getByRole("checkbox", { name: "Loop" });
    assert.equal(await loop.isChecked(), true);
    const bars = page.getByRole("combobox", { name: "Bars" });
    assert.equal(await bars.inputValue(), "4");
    assert.deepEqual(await bars.locator("option").allTextContents(), ["1 bar", "2 bars", "4 bars", "8 bars", "16 bars", "32 bars"]);
    const once = async () => (await states(page)).filter(([key]) => key === "once").map(([, value]) => value);
    await clearCalls(page);
    await bars.selectOption({ label: "2 bars" });
    assert.deepEqual(await once(), [], "with Loop on the bars wait");
    await loop.uncheck();
    await bars.selectOption({ label: "8 bars" });
    assert.deepEqual(await once(), ["2", "8"]);
    // The box and the bars survive a full redraw; Play tells the bars first.
    await showPage(page, "Rhythm");
    assert.equal(await page.getByRole("checkbox", { name: "Loop" }).isChecked(), false);
    assert.equal(await page.getByRole("combobox", { name: "Bars" }).inputValue(), "8");
    await clearCalls(page);
    await playButton(page).click();
    assert.deepEqual((await states(page)).map(([key, value]) => [key, value]), [["once", "8"], ["note", "120 0.9"]]);
    await page.getByRole("checkbox", { name: "Loop" }).check();
    assert.deepEqual((await once()).at(-1), "0");
    assert.deepEqual(
      await page.locator(".rhythm-loop input").evaluateAll((boxes) => boxes.map((box) => box.checked)),
      [true],
    );
  }));

// Feature-rich settings (engine values): swing, humanize, rolls, fills, evolve,
// a Euclid lane, a Steps lane, a lane off; the Bembé groove and a 12-step one.
const SETTINGS = [
  {
    groove: 10, swing: 0.35, humanize: 0.9, density: 0.85, complexity: 0.7, evolve: 0.6, phrase: 2, fill: 2,
    seed: 417, r1Ratchet: 1, r2Mode: 2, r2Hits: 5, r2Rotate: 2, r2Ratchet: 1, r3Mode: 3, r3Steps: 0x0b6d, r3Chance: 0.7,
    r5Ratchet: 1, r6Mode: 0, r8Accent: 0.2,
  },
  {
    groove: 13, rate: 9, length: 12, swing: 0.5, humanize: 1, density: 0.7, complexity: 0.5, fill: 2, seed: 3,
    r4Mode: 2, r4Hits: 7, r7Mode: 3, r7Steps: 0xffff, r7Ratchet: 1, r2Ratchet: 0.6,
  },
];

test("one engine, one answer: the hits the page draws and drags equal kelo-render's pattern files", async () => {
  for (const settings of SETTINGS) {
    await withPage(async (page) => {
      await showPage(page, "Rhythm");
      await report(page, settings);
      await lanesDrawn(page);
      // One bar, variation 0, as the lanes draw it.
      const shown = await shownCells(page);
      const { events, ons } = noteOns(await renderedMidi(settings, 1, 0));
      const steps = shown[0].length;
      // The file of one bar ends at the bar's last tick.
      const ticksPerStep = events.at(-1).tick / steps;
      const expected = shown.map((row) => row.map(() => 0));
      for (const on of ons) {
        const s = Math.floor(on.tick / ticksPerStep) % steps;
        const n = SLOT_NOTES.indexOf(on.noteNumber);
        expected[n][s] = Math.max(expected[n][s], on.velocity);
      }
      assert.ok(ons.length > shown.flat().filter((value) => value > 0).length, "rolls give more notes than cells");
      shown.forEach((row, n) =>
        row.forEach((value, s) => {
          assert.equal(value > 0, expected[n][s] > 0, `lane ${n + 1} step ${s + 1} lit`);
          assert.ok(Math.abs(value - expected[n][s] / 127) <= 0.01, `lane ${n + 1} step ${s + 1}: ${value} vs ${expected[n][s]}`);
        }),
      );
      // Four bars of variation C, fills and phrase growth included: the same bytes.
      await afterRedraw(page, () => parameterChanged(page, HOST.variation, 2));
      const [, data] = (await dragWriteMidi(page)).split("|");
      assert.deepEqual(new Uint8Array(Buffer.from(data, "base64")), await renderedMidi(settings, 4, 2));
    });
  }
});
