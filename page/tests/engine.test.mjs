import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createDefinition, defaultPatch } from "../src/descriptors.mjs";
import { createPatternGenerator } from "../src/engine.mjs";

const wasm = process.env.KELO_WASM ?? join(dirname(fileURLToPath(import.meta.url)), "../../build/wasm/kelo.wasm");
const definition = createDefinition();

test("the pattern generator renders the default rhythm in the engine module", { skip: !existsSync(wasm) && "engine module not built" }, async () => {
  let loads = 0;
  const generator = createPatternGenerator(() => {
    loads++;
    return readFileSync(wasm);
  }, definition.patchToValues);
  const [one, four] = await Promise.all([
    generator.generate(defaultPatch(definition)),
    generator.generate(defaultPatch(definition), 4, 2),
  ]);
  assert.equal(loads, 1, "one shared instance");
  assert.equal(one.steps, 16);
  assert.equal(one.stepBeats, 0.25);
  assert.ok(one.hits.length > 0);
  assert.ok(four.hits.length > one.hits.length);
  for (const hit of four.hits) {
    assert.ok(hit.slot >= 0 && hit.slot <= 7 && hit.velocity > 0 && hit.velocity <= 1 && hit.step >= 0 && hit.step < 64);
  }
  // The patch decides: every lane off gives no hits.
  const silent = defaultPatch(definition);
  for (let n = 1; n <= 8; n++) silent[`r${n}Mode`] = 0;
  assert.equal((await generator.generate(silent)).hits.length, 0);
});

test("a module that cannot be instantiated leaves generation pending", async () => {
  const generator = createPatternGenerator(() => new Uint8Array([1, 2, 3]), definition.patchToValues);
  const outcome = await Promise.race([
    generator.generate({}).then(() => "done", () => "failed"),
    new Promise((done) => setTimeout(() => done("pending"), 100)),
  ]);
  assert.equal(outcome, "pending");
});
