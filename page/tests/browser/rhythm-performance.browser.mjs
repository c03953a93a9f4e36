// Measures, and reports without asserting timings, the pattern view's work
// with every lane busy (all sixteen steps, rolls on every lane): the step
// lanes redrawn after a change in place (computed, painted and laid out;
// goal under 8 ms), and a 32-bar pattern computed and written into the MIDI
// file a drag carries (goal: within one 60 Hz frame). The figures also go to
// rhythm-performance.json beside the built page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { PARAM_INDEX } from "../../../app/synths/kelo/params.mjs";
import { openPage, showPage } from "./harness.mjs";
import { measuringSuite, median, round } from "./measuring.mjs";

const suite = measuringSuite("rhythm-performance.json");
const { report } = suite;
const summary = (times) => ({ fastest: round(Math.min(...times)), median: round(median(times)) });

// Every lane plays every step and rolls often; fills every other bar. The
// lanes show it once all 128 cells are lit.
async function everyLaneBusy(page) {
  const values = [["fill", 1]];
  for (let n = 1; n <= 8; n++) values.push([`r${n}Mode`, 3], [`r${n}Steps`, 65535], [`r${n}Chance`, 1], [`r${n}Ratchet`, 1]);
  await page.evaluate((list) => list.forEach(([i, v]) => window.parameterChanged(i, v)),
    values.map(([key, value]) => [5 + PARAM_INDEX[key], value]));
  await page.waitForFunction(() => document.querySelectorAll(".step-cell.lit").length === 128);
}

test("step lanes redrawn after a change, every lane busy", async (t) => {
  const { page, close } = await openPage(suite.server, { glue: true });
  try {
    await showPage(page, "Rhythm");
    await everyLaneBusy(page);
    // Arrow keys on a lane's Chance change the pattern each time; the lanes
    // are painted once the pattern's promise has settled, before the next task.
    const times = await page.evaluate(async () => {
      const dial = document.querySelector('.dial[aria-label="Lane 1 Chance"]');
      dial.focus();
      const nextTask = () => new Promise((done) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done();
        channel.port2.postMessage(0);
      });
      const list = [];
      for (let i = 0; i < 40; i++) {
        const key = i % 2 ? "ArrowUp" : "ArrowDown";
        const start = performance.now();
        dial.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
        await nextTask();
        void document.querySelector(".step-lanes-grid").offsetHeight;
        list.push(performance.now() - start);
      }
      return list;
    });
    report.stepLanesRedrawMs = summary(times.slice(5));
    t.diagnostic(`step lanes redraw after a change (goal < 8 ms): ${JSON.stringify(report.stepLanesRedrawMs)}`);
    assert.equal(times.length, 40);
  } finally {
    await close();
  }
});

test("a 32-bar pattern, every lane busy, computed and built into the drag's MIDI file", async (t) => {
  const { page, close } = await openPage(suite.server, { glue: true });
  try {
    await showPage(page, "Rhythm");
    await everyLaneBusy(page);
    await page.getByRole("combobox", { name: "Bars" }).selectOption({ label: "32 bars" });
    // A press and a 10 px move on Write MIDI, timed to the message the page sends.
    const runs = await page.evaluate(async () => {
      const button = document.querySelector(".write-midi");
      const box = button.getBoundingClientRect();
      const at = (dx) => ({ clientX: box.x + 20 + dx, clientY: box.y + 10, pointerId: 9, bubbles: true, button: 0 });
      const list = [];
      for (let i = 0; i < 20; i++) {
        window.__calls.length = 0;
        const start = performance.now();
        button.dispatchEvent(new PointerEvent("pointerdown", at(0)));
        button.dispatchEvent(new PointerEvent("pointermove", at(10)));
        await new Promise((done) => setTimeout(done, 50));
        button.dispatchEvent(new PointerEvent("pointerup", at(10)));
        const sent = window.__calls.find((call) => String(call.args[0]).startsWith("plugin dragmidi "));
        list.push({ ms: sent.time - start, length: sent.args[0].length });
      }
      return list;
    });
    const times = runs.map((run) => run.ms).slice(3);
    report.dragMidi32BarsMs = { ...summary(times), messageChars: runs[0].length };
    t.diagnostic(`32 bars computed and built into the drag's file (goal < 16.7 ms): ${JSON.stringify(report.dragMidi32BarsMs)}`);
    // 4096 hits give 8192 notes events of 4 bytes or more.
    assert.ok(runs[0].length > (8192 * 4 * 4) / 3);
  } finally {
    await close();
  }
});
