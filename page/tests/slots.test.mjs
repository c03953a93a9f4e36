import { test } from "node:test";
import assert from "node:assert/strict";
import { createDefinition, defaultPatch } from "../src/descriptors.mjs";
import {
  activeSlotsFor, addSlot, allSlots, isActive, isFree, modulationArc, readSlot, removeSlot,
} from "../src/slots.mjs";

const definition = createDefinition();
const fresh = () => defaultPatch(definition);

test("a new slot gets the source's default range: bipolar ±0.25, else 0 to 0.35", () => {
  const patch = fresh();
  assert.deepEqual(addSlot(definition, patch, 4, "k2Tune"), { n: 1, added: true });
  assert.deepEqual(addSlot(definition, patch, 3, "k2Tune"), { n: 2, added: true });
  assert.deepEqual(readSlot(definition, patch, 1), { n: 1, src: 4, dst: "k2Tune", min: -0.25, max: 0.25, via: 0 });
  assert.deepEqual(readSlot(definition, patch, 2), { n: 2, src: 3, dst: "k2Tune", min: 0, max: 0.35, via: 0 });
  assert.deepEqual(activeSlotsFor(definition, patch, "k2Tune").map((slot) => slot.n), [1, 2]);
});

test("connecting a source to a target it already moves uses that slot", () => {
  const patch = fresh();
  addSlot(definition, patch, 1, "k1Tune");
  patch.m1Max = 0.9;
  assert.deepEqual(addSlot(definition, patch, 1, "k1Tune"), { n: 1, added: false });
  assert.equal(readSlot(definition, patch, 1).max, 0.9);
  assert.equal(allSlots(definition, patch).filter((slot) => isActive(definition, slot)).length, 1);
});

test("the first slot without both a source and a target is taken; none left gives null", () => {
  const patch = fresh();
  Object.assign(patch, { m1Src: 2, m1Dst: "gone", m2Src: 0, m2Dst: "k1Tone", m3Src: 5, m3Dst: "" });
  // Slot 1 has a source and an unknown key: neither active nor free.
  const slot1 = readSlot(definition, patch, 1);
  assert.equal(isActive(definition, slot1), false);
  assert.equal(isFree(slot1), false);
  assert.equal(addSlot(definition, patch, 6, "volume").n, 2);
  assert.equal(addSlot(definition, patch, 6, "glue").n, 3);
  for (let n = 4; n <= 8; n++) addSlot(definition, patch, 3, `k${n}Level`);
  const before = structuredClone(patch);
  assert.equal(addSlot(definition, patch, 7, "k1Snap"), null);
  assert.deepEqual(patch, before);
});

test("removing a slot deletes its keys so they read as defaults", () => {
  const patch = fresh();
  addSlot(definition, patch, 1, "k1Tune");
  patch.m1Via = 6;
  removeSlot(patch, 1);
  for (const field of ["Src", "Dst", "Min", "Max", "Via"]) assert.equal(Object.hasOwn(patch, `m1${field}`), false);
  assert.deepEqual(readSlot(definition, patch, 1), { n: 1, src: 0, dst: "", min: 0, max: 0, via: 0 });
});

test("a knob's outer arc spans its slots' ranges around the value, clamped, in the first colour", () => {
  const slots = [
    { src: 3, min: 0, max: 0.35 },
    { src: 1, min: -0.25, max: 0.25 },
  ];
  assert.deepEqual(modulationArc(definition, slots, 0.5), { from: 0.25, to: 0.85, color: "#3ad1ff" });
  assert.deepEqual(modulationArc(definition, slots, 0.9), { from: 0.65, to: 1, color: "#3ad1ff" });
  assert.equal(modulationArc(definition, [], 0.5), null);
});
