import { test } from "node:test";
import assert from "node:assert/strict";
import { driveCurve, eqGain, litSegments, lfoWave, reverbLine } from "../src/picture-math.mjs";

const near = (a, b, message) => assert.ok(Math.abs(a - b) < 1e-9, `${message}: ${a} vs ${b}`);

test("LFO waves at known phases", () => {
  const cases = [
    [0, 0.25, 1], [0, 1.75, -1], [1, 0, -1], [1, 0.5, 1], [1, 0.75, 0], [2, 0, 1], [2, 0.5, 0],
    [3, 0.25, 1], [3, 0.75, -1], [6, 0.25, -0.5], [6, 1.5, 0],
  ];
  for (const [wave, x, value] of cases) near(lfoWave(wave, x), value, `wave ${wave} at ${x}`);
  // S&H holds a step per quarter cycle; smooth random passes through the same points.
  near(lfoWave(4, 0.3), lfoWave(4, 0.26), "held");
  near(lfoWave(5, 0.25), lfoWave(4, 0.25), "smooth at the step");
  for (let x = 0; x < 2; x += 0.01) {
    assert.ok(Math.abs(lfoWave(4, x)) <= 1 && Math.abs(lfoWave(5, x)) <= 1);
  }
});

test("drive curves for each mode", () => {
  near(driveCurve(0, 0, 0.5), Math.tanh(0.5), "soft");
  near(driveCurve(1, 1, 0.05), 0.6, "hard");
  near(driveCurve(1, 1, 0.5), 1, "hard clips");
  near(driveCurve(2, 0, 0.3), Math.tanh(0.3), "tube at no drive");
  near(driveCurve(2, 1, 0), 0, "tube passes zero");
  near(driveCurve(3, 0, 0.5), 0.5, "fold at no drive");
  near(driveCurve(4, 0, 0.5), 0.5, "256 levels");
  near(driveCurve(4, 1, 0.3), 2 / 6, "six steps a side at full drive");
});

test("the equaliser curve, the reverb lines and the gauge", () => {
  near(eqGain(12, 0, 200), 6, "low shelf half way at 200 Hz");
  near(eqGain(0, -12, 5000), -6, "high shelf half way at 5 kHz");
  near(eqGain(0, 0, 1000), 0, "flat");
  assert.ok(reverbLine(0.45, 0.5, 0.8, 0, 0) <= 1);
  assert.ok(reverbLine(1, 0, 1, 0.9, 3) > reverbLine(0, 0, 1, 0.9, 3), "a larger room decays slower");
  assert.deepEqual([0, 0.6, 0.97, 1].map(litSegments), [0, 11, 17, 18]);
});
