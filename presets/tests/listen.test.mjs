// The loudness window the sound test and the listening script hold the
// programs to: 6 dB, or the fixed rows' own span where that is wider.
import { test } from "node:test";
import assert from "node:assert/strict";
import { FIXED_PROGRAMS, LOUDNESS_WINDOW_DB, loudnessWindow, windowText } from "../listen.mjs";

const insects = FIXED_PROGRAMS[3];
const figures = (fixed, others) => [
  ...FIXED_PROGRAMS.map((name, i) => ({ name, lufs: fixed[i] })),
  ...others.map((lufs, i) => ({ name: `Other ${i}`, lufs })),
];

test("fixed rows within 6 dB: the window is 6 dB and may lie beyond them", () => {
  const fits = loudnessWindow(figures([-21, -21, -18, -22], [-23.5, -18.5]));
  assert.equal(fits.width, LOUDNESS_WINDOW_DB);
  assert.ok(fits.fits);
  assert.equal(windowText(fits), "6 dB");
  assert.ok(!loudnessWindow(figures([-21, -21, -18, -22], [-24.5])).fits);
});

test("fixed rows wider than 6 dB set the window, and every other program lies inside their span", () => {
  const fixed = [-21.2, -20.8, -17.4, -23.5];
  const inside = loudnessWindow(figures(fixed, [-23.4, -17.5, -20]));
  assert.ok(Math.abs(inside.width - 6.1) < 1e-9);
  assert.ok(inside.fits);
  assert.equal(windowText(inside), "6.10 dB (the fixed rows' span)");
  assert.ok(!loudnessWindow(figures(fixed, [-23.6])).fits, "below the quietest fixed row");
  assert.ok(!loudnessWindow(figures(fixed, [-17.3])).fits, "above the loudest fixed row");
});

test("the sweep's results name the fixed rows by their flag", () => {
  const results = [
    { fixed: true, lufs: -24 }, { fixed: true, lufs: -17 }, { fixed: false, lufs: -23.9 },
  ];
  const loudness = loudnessWindow(results);
  assert.equal(loudness.width, 7);
  assert.ok(loudness.fits);
});

test("a single fixed row or none leaves the window at 6 dB", () => {
  assert.equal(loudnessWindow([{ name: insects, lufs: -30 }, { name: "x", lufs: -25 }]).width, LOUDNESS_WINDOW_DB);
  assert.equal(loudnessWindow([{ name: "x", lufs: -30 }, { name: "y", lufs: -20 }]).fits, false);
});
