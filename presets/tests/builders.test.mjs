// The builders the factory presets are written with.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  CHOKE_A, CLAP, COWBELL, CYMBAL, HAT, KICK, RIM, SNARE, TOM, grooveOf, lanePatch, lfoHatTone,
  modulate, padPatch, preset, psyTom, randomTune, rateOf, standardKit, stepsMask, syncOf, waveOf,
} from "../builders.mjs";

test("a step text sets bit i for an x at position i", () => {
  const cases = [
    ["x...............", 1],
    ["...............x", 32768],
    ["xxxxxxxxxxxxxxxx", 65535],
    ["................", 0],
    ["x...x..x..x.x...", 5265],
    ["..x...x.x.x...xx", 50500],
    ["....x.......x..x", 36880],
    ["x-o_X...........", 1], // anything but a lower-case x is a rest
  ];
  for (const [text, mask] of cases) assert.equal(stepsMask(text), mask, text);
  for (const bad of ["x...", "x................", 17]) assert.throws(() => stepsMask(bad));
});

test("padPatch and lanePatch name the keys by pad or lane and field", () => {
  assert.deepEqual(padPatch(6, COWBELL, { tune: -7, choke: CHOKE_A }), { k6Model: 8, k6Tune: -7, k6Choke: 1 });
  assert.deepEqual(lanePatch(2, { mode: 3, steps: "....x.......x..x", ratchet: 0.4 }),
    { r2Mode: 3, r2Steps: 36880, r2Ratchet: 0.4 });
  assert.throws(() => padPatch(1, KICK, { pitch: 3 }), /no field "pitch"/);
  assert.throws(() => lanePatch(1, { rolls: 0.5 }), /no field "rolls"/);
});

test("standardKit gives each role its pad, model and base fields", () => {
  assert.deepEqual(standardKit({ kick: {}, hat: {}, open: {}, snare: [SNARE], clap: [CLAP], rim: [RIM], tom: [TOM], cymbal: [CYMBAL] }), {
    k1Model: 0, k1Decay: 0.4, k1Snap: 0.6, k1Bend: 0.25, k1Level: 0.85,
    k2Model: 1, k2Decay: 0.22, k2Noise: 0.7,
    k3Model: 10, k3Decay: 0.05, k3Level: 0.48, k3Choke: 1,
    k4Model: 10, k4Decay: 0.3, k4Level: 0.42, k4Choke: 1,
    k5Model: 13, k5Level: 0.5,
    k6Model: 14, k6Level: 0.45,
    k7Model: 2, k7Level: 0.5,
    k8Model: 11, k8Decay: 1.8, k8Level: 0.32,
  });
  // A role's own model replaces the usual one; given fields override the base.
  assert.deepEqual(standardKit({ rim: [COWBELL, { level: 0.42 }], hat: { decay: 0.03 } }),
    { k6Model: 8, k6Level: 0.42, k3Model: 10, k3Decay: 0.03, k3Level: 0.48, k3Choke: 1 });
  assert.throws(() => standardKit({ bass: {} }), /no role "bass"/);
  assert.throws(() => standardKit({ snare: { level: 1 } }), /takes \[model, fields\]/);
});

test("psyTom, randomTune and lfoHatTone are the parts they stand for", () => {
  assert.deepEqual(psyTom({ tune: -12 }),
    [TOM, { tune: -12, decay: 0.12, tone: 0.3, snap: 0.35, bend: 0.05, noise: 0, level: 0.62 }]);
  assert.deepEqual(randomTune(7, 2), { m2Src: 4, m2Dst: "k7Tune", m2Min: -0.008, m2Max: 0.008 });
  assert.deepEqual(randomTune(2), { m1Src: 4, m1Dst: "k2Tune", m1Min: -0.008, m1Max: 0.008 });
  assert.deepEqual(lfoHatTone(3), { l1Sync: 1, l1Wave: 0, m3Src: 1, m3Dst: "k3Tone", m3Min: -0.3, m3Max: 0.3 });
});

test("modulate refuses what the matrix cannot reach", () => {
  assert.throws(() => modulate(1, 1, "k3Model", 0, 1), /not a modulation target/);
  assert.throws(() => modulate(1, 1, "k9Tune", 0, 1), /not a modulation target/);
  assert.deepEqual(modulate(4, 8, "density", 0, 0.3, 3), { m4Src: 8, m4Dst: "density", m4Min: 0, m4Max: 0.3, m4Via: 3 });
});

test("labels become the engine values of their lists, and unknown labels fail", () => {
  assert.equal(grooveOf("Son clave"), 0);
  assert.equal(grooveOf("Jungle"), 42);
  assert.equal(rateOf("1/8 T"), 9);
  assert.equal(syncOf("16 bars"), 12);
  assert.equal(waveOf("S&H"), 4);
  assert.equal(HAT, 10);
  assert.throws(() => grooveOf("Polka"), /unknown groove/);
  assert.throws(() => syncOf("3 bars"), /unknown LFO sync/);
});

test("a preset merges its parts left to right and knows its category", () => {
  const built = preset("Test", "techno", { density: 0.5, swing: 0.1 }, { density: 0.7 });
  assert.deepEqual(built, { name: "Test", category: "techno", patch: { density: 0.7, swing: 0.1 } });
  assert.throws(() => preset("Test", "polka"), /no category "polka"/);
});
