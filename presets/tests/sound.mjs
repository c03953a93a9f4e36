// Every factory program's rhythm (4 bars at 120 bpm, variation 0) rendered by
// kelo-render: it sounds, stays at or below 0 dBFS at the program's own volume,
// every pad its lanes strike is audible on its own, and the 73 loudness figures
// fit the loudness window: 6 dB, or the fixed rows' own span where that is
// wider (their values are given, so they set the window, and every other
// program must lie inside it). Needs KELO_RENDER (the renderer) and ffmpeg; CTest runs it
// as factory_programs_sound. The renders and loudness.md stay in KELO_LISTEN_DIR.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { LOUDNESS_WINDOW_DB, faultsOf, listenToAll, loudnessWindow, table } from "../listen.mjs";

const render = process.env.KELO_RENDER;
if (!render) throw new Error("KELO_RENDER must name the kelo-render program");
const dir = process.env.KELO_LISTEN_DIR ?? mkdtempSync(join(tmpdir(), "kelo-listen-"));

const results = await listenToAll(render, dir, { pictures: false, jobs: 2 });
writeFileSync(join(dir, "loudness.md"), `${table(results)}\n`);

for (const result of results) {
  test(`${result.index} ${result.name}: audible on every pad it plays, no peak above 0 dBFS`, () => {
    assert.deepEqual(faultsOf(result), []);
  });
}

// The fixed rows' values are given, their volume included, so no tuning can
// narrow their loudness span: where the engine spreads them over more than
// LOUDNESS_WINDOW_DB, their span is the window, and every other program lies
// between the quietest fixed row and the loudest.
test(`the ${results.length} loudness figures lie within ${LOUDNESS_WINDOW_DB} dB or the fixed rows' span`, () => {
  assert.equal(results.length, 73);
  const { min, max, spread, width, fits } = loudnessWindow(results);
  assert.ok(width >= LOUDNESS_WINDOW_DB);
  assert.ok(fits, `from ${min.toFixed(2)} to ${max.toFixed(2)} LUFS: ${spread.toFixed(2)} dB, ` +
    `more than the window of ${width.toFixed(2)} dB`);
});
