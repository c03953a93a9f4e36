// Every factory program's two loudest takes, as the headroom sweep last found
// them (loudest-takes.json, written by scripts/listen-presets --sweep
// --save-takes), rendered by kelo-render for 8 bars at 120 bpm: each peaks at
// or below -1 dBFS at the program's own volume. The fixed rows keep their
// given volume and are not held to the line. Needs KELO_RENDER; CTest runs it
// as factory_programs_headroom.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { factoryPrograms } from "../expand.mjs";
import {
  FIXED_PROGRAMS, HEADROOM_DBFS, LOUDEST_TAKES_FILE, SWEEP, inPool, renderTake, takeLetter, toDb,
} from "../listen.mjs";

const render = process.env.KELO_RENDER;
if (!render) throw new Error("KELO_RENDER must name the kelo-render program");
const dir = mkdtempSync(join(tmpdir(), "kelo-headroom-"));

const loudest = JSON.parse(readFileSync(LOUDEST_TAKES_FILE, "utf8"));
const cases = loudest.flatMap(({ index, name, takes }) => takes.map((take) => ({ index, name, take })));
const results = await inPool(cases, 2, async ({ index, take }) => {
  const wav = join(dir, `${index}-${take}.wav`);
  const result = await renderTake(render, index, take, SWEEP.bars, wav);
  rmSync(wav, { force: true });
  return result;
});
rmSync(dir, { recursive: true, force: true });

test("the loudest takes are recorded for every program but the fixed rows, two each", () => {
  const held = factoryPrograms()
    .map(({ name }, index) => ({ index, name }))
    .filter(({ name }) => !FIXED_PROGRAMS.includes(name));
  assert.deepEqual(loudest.map(({ index, name }) => ({ index, name })), held);
  for (const { name, takes } of loudest) {
    assert.equal(takes.length, 2, name);
    assert.notEqual(takes[0], takes[1], name);
    for (const take of takes) assert.ok(Number.isInteger(take) && take >= 0 && take < SWEEP.takes, name);
  }
});

cases.forEach(({ index, name, take }, slot) => {
  const title = `${index} ${name}: take ${takeLetter(take)} peaks at or below ${HEADROOM_DBFS} dBFS over ${SWEEP.bars} bars`;
  test(title, () => {
    const { peak, finite } = results[slot];
    assert.ok(finite, "samples that are not finite");
    assert.ok(toDb(peak) <= HEADROOM_DBFS, `peaks at ${toDb(peak).toFixed(2)} dBFS`);
  });
});
