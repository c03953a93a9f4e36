// The drag's MIDI file equals the plug-in's pattern file byte for byte: for
// the golden cases' hits as given, and for the cases that name a pattern,
// rendered by the real engine module from the page's own patch.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createDefinition, defaultPatch } from "../src/descriptors.mjs";
import { createPatternGenerator } from "../src/engine.mjs";
import { patternMidiFile } from "../src/midi-file.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const goldenDir = join(here, "../../tests/golden/midi");
const { cases } = JSON.parse(readFileSync(join(goldenDir, "cases.json"), "utf8"));
const wasm = process.env.KELO_WASM ?? join(here, "../../build/wasm/kelo.wasm");
const golden = (file) => new Uint8Array(readFileSync(join(goldenDir, file)));

const asHits = (list) => list.map(([step, slot, velocity]) => ({ step, slot, velocity }));

test("the given hits give the golden files (the tempo is 120 unless told)", () => {
  for (const item of cases) {
    const pattern = { hits: asHits(item.hits), steps: item.steps, stepBeats: item.stepBeats };
    const bytes = item.bpm === 120
      ? patternMidiFile(pattern, item.bars, item.trackName)
      : patternMidiFile(pattern, item.bars, item.trackName, item.bpm);
    assert.deepEqual(bytes, golden(item.file), item.file);
  }
});

test("patterns rendered by the engine module give the golden files", { skip: !existsSync(wasm) && "engine module not built" }, async () => {
  const definition = createDefinition();
  const generator = createPatternGenerator(() => readFileSync(wasm), definition.patchToValues);
  const rendered = cases.filter((item) => item.pattern);
  assert.ok(rendered.length >= 2);
  for (const item of rendered) {
    const patch = { ...defaultPatch(definition), groove: item.pattern.groove };
    const pattern = await generator.generate(patch, item.pattern.bars, item.pattern.variation);
    assert.deepEqual(patternMidiFile(pattern, item.pattern.bars, item.trackName), golden(item.file), item.file);
  }
});

// The golden cases hold late notes and slots outside the pads; these two are not among them.
test("a velocity of 0.004 is written as 1; four bars of 16 quarter-beat steps end at tick 7680", () => {
  const bytes = patternMidiFile({ steps: 16, stepBeats: 0.25, hits: asHits([[0, 0, 0.004]]) }, 4, "Kelo");
  // Header (14), "MTrk" and length (8), name (8), tempo (7), metre (8): then the notes.
  assert.deepEqual([...bytes.slice(45)], [
    0x00, 0x99, 36, 1,
    0x3c, 0x89, 36, 64, // 60 ticks later
    0xbb, 0x44, 0xff, 0x2f, 0x00, // 7680 − 60 = 7620 ticks to the end
  ]);
});
