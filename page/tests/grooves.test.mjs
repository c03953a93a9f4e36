import { test } from "node:test";
import assert from "node:assert/strict";
import { GROOVE_LABELS } from "../../app/synths/kelo/params.mjs";
import { applyGroove, currentTake, familyOf, RHYTHM_GROUPS, stepInFamily, TAKES } from "../src/grooves.mjs";

const label = (index) => GROOVE_LABELS[index];
const groove = (name) => GROOVE_LABELS.indexOf(name);

test("families follow the preset category; unknown categories use electronic", () => {
  assert.equal(familyOf("industrial"), familyOf("electronic"));
  assert.deepEqual(familyOf("latin").map(label), ["Son clave", "Rumba", "Cha-cha", "Mambo", "Samba", "Baião", "Bossa nova", "Cumbia"]);
  assert.equal(familyOf("electronic").length, 12);
});

test("stepping through a family wraps; from outside it goes to the first or the last", () => {
  const latin = familyOf("latin");
  assert.equal(label(stepInFamily(latin, groove("Goa"), 1)), "Son clave");
  assert.equal(label(stepInFamily(latin, groove("Goa"), -1)), "Cumbia");
  assert.equal(label(stepInFamily(latin, groove("Cumbia"), 1)), "Son clave");
  assert.equal(label(stepInFamily(latin, groove("Son clave"), -1)), "Cumbia");
  assert.equal(label(stepInFamily(latin, groove("Rumba"), 1)), "Cha-cha");
});

test("the list of all rhythms holds every groove once", () => {
  const all = RHYTHM_GROUPS.flatMap((group) => group.grooves);
  assert.equal(all.length, 43);
  assert.equal(new Set(all).size, 43);
});

test("applying a groove sets the take and turns every lane that is not Off to Groove", () => {
  const patch = { r3Mode: 0, r5Mode: 3, r6Mode: 2 };
  applyGroove(patch, groove("Samba"), TAKES[1].values, (n) => patch[`r${n}Mode`] ?? 1);
  assert.equal(patch.groove, groove("Samba"));
  assert.equal(patch.r3Mode, 0);
  assert.equal(patch.r5Mode, 1);
  assert.equal(patch.r6Mode, 1);
  assert.equal(patch.r1Mode, 1);
  assert.deepEqual([patch.density, patch.complexity, patch.evolve, patch.phrase], [0.8, 0.35, 0, 4]);
});

test("a take is lit only while all its values match within 0.005", () => {
  const values = { density: 0.8, complexity: 0.35, evolve: 0, phrase: 4 };
  const read = (key) => values[key];
  assert.equal(currentTake(read).name, "busy");
  values.density = 0.804;
  assert.equal(currentTake(read).name, "busy");
  values.density = 0.81;
  assert.equal(currentTake(read), undefined);
});
