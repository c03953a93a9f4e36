import { test } from "node:test";
import assert from "node:assert/strict";
import { createDefinition } from "../src/descriptors.mjs";
import { arcPath, pointAt } from "../src/dial.mjs";
import {
  formatValue, fromField, shareToValue, snapToStep, toField, valueToShare, zeroShare,
} from "../src/values.mjs";

const definition = createDefinition();
const param = (key) => definition.param(key);
const close = (actual, expected, message) => assert.ok(Math.abs(actual - expected) < 1e-9, `${message}: ${actual} vs ${expected}`);

test("linear travel maps the range onto 0 to 1 and back", () => {
  const cases = [
    ["k1Tune", -24, 0], ["k1Tune", 0, 0.5], ["k1Tune", 24, 1], ["k1Tone", 0.6, 0.6],
    ["eqHigh", -6, 0.25], ["swing", 0.5, 1],
  ];
  for (const [key, value, share] of cases) {
    close(valueToShare(param(key), value), share, `${key} ${value}`);
    close(shareToValue(param(key), share), value, `${key} share ${share}`);
  }
  // Shares are clamped before conversion; an empty range gives 0.
  assert.equal(shareToValue(param("k1Tune"), 1.4), 24);
  assert.equal(shareToValue(param("k1Tune"), -0.2), -24);
  assert.equal(valueToShare({ min: 1, max: 1 }, 1), 0);
});

test("log travel (Decay, LFO Rate and Bars) runs from the minimum to the maximum", () => {
  const decay = param("k1Decay");
  close(valueToShare(decay, 0.4), Math.log(20) / Math.log(200), "default decay");
  close(shareToValue(decay, 0), 0.02, "share 0");
  close(shareToValue(decay, 1), 4, "share 1");
  assert.equal(valueToShare(decay, 0.01), 0);
  close(valueToShare(param("l1Rate"), Math.sqrt(0.02 * 30)), 0.5, "geometric middle");
  // A dragged Decay: 90 px up from 0.4 s overshoots and stays at 4 s.
  const dragged = shareToValue(decay, valueToShare(decay, 0.4) + 90 / 180);
  assert.equal(dragged, 4);
  assert.equal(formatValue(decay, dragged), "4.00 s");
  // A log range from 0 uses the floor and gives 0 at the bottom.
  const fromZero = { log: true, min: 0, max: 10 };
  assert.equal(shareToValue(fromZero, 0), 0);
  close(shareToValue(fromZero, 1), 10, "top");
  close(shareToValue({ ...fromZero, logMin: 0.1 }, 0.5), 1, "logMin");
});

test("stepped knobs move in whole steps", () => {
  assert.equal(snapToStep(param("r1Hits"), 4.4), 4);
  assert.equal(snapToStep(param("eqLow"), 1.26), 1.5);
  assert.equal(snapToStep(param("eqLow"), -0.74), -0.5);
  assert.equal(snapToStep(param("k1Tone"), 0.1234), 0.1234);
});

test("value texts follow the unit and kind of each parameter", () => {
  const cases = [
    ["k1Tone", 0.6, "60%"],
    ["k1Tone", 0.004, "0%"],
    ["k1Tune", 12, "+12.00"],
    ["k1Tune", 0, "0.00"],
    ["k1Bend", -0.3, "-0.30"],
    ["k1Pan", -0.35, "L35"],
    ["k1Pan", 0.35, "R35"],
    ["k1Pan", -0.015, "C"],
    ["k1Decay", 0.4, "400 ms"],
    ["k1Decay", 1.5, "1.50 s"],
    ["l1Rate", 1, "1.00"],
    ["l1Rate", 15, "15"],
    ["l1Bars", 0.25, "0.25 bars"],
    ["l1Bars", 1, "1 bar"],
    ["l1Bars", 2.5, "2.5 bars"],
    ["l1Bars", 8, "8 bars"],
    ["l1Bars", 16, "16 bars"],
    ["eqLow", 3, "+3.0"],
    ["eqLow", -4.5, "-4.5"],
    ["eqLow", 0, "0.0"],
    ["r1Hits", 4, "4"],
    ["seed", 999, "999"],
    ["m1Min", 0.25, "+0.25"],
    ["volume", 0.6, "60%"],
  ];
  for (const [key, value, text] of cases) assert.equal(formatValue(param(key), value), text, `${key} ${value}`);
  const other = [
    [{ key: "x", unit: "Hz", min: 20, max: 20000 }, 1500, "1.5k"],
    [{ key: "x", unit: "Hz", min: 20, max: 20000 }, 12000, "12k"],
    [{ key: "x", unit: "°", min: 0, max: 1 }, 0.25, "90°"],
    [{ key: "x", unit: "ms", min: 0, max: 100 }, 4.26, "4.3 ms"],
    [{ key: "x", unit: "ms", min: 0, max: 100 }, 42.6, "43 ms"],
    [{ key: "x", unit: "st", min: -12, max: 12, step: 1 }, 3, "+3 st"],
  ];
  for (const [descriptor, value, text] of other) assert.equal(formatValue(descriptor, value), text, `${descriptor.unit} ${value}`);
});

test("the popover's number field scales percent and degrees and clamps typed numbers", () => {
  assert.equal(toField(param("k1Tone"), 0.6), 60);
  assert.equal(toField(param("k1Decay"), 0.123456789), 0.1235);
  assert.equal(toField({ unit: "°" }, 0.5), 180);
  assert.equal(fromField(param("k1Tone"), 45), 0.45);
  assert.equal(fromField(param("k1Tone"), 150), 1);
  assert.equal(fromField(param("k1Tune"), -30), -24);
});

test("dials draw arcs from the start, or from the top for ranges around zero", () => {
  assert.equal(zeroShare(param("k1Tone")), 0);
  assert.equal(zeroShare(param("k1Pan")), 0.5);
  assert.equal(zeroShare(param("eqLow")), 0.5);
  assert.deepEqual(pointAt(0.5, 38), [50, 12]);
  assert.deepEqual(pointAt(0, 38), [23.13, 76.87]);
  assert.equal(arcPath(0.5, 0.501, 38), "");
  // Over 180 degrees of the 270 the arc takes the large form.
  assert.match(arcPath(0, 0.6, 38), /A38 38 0 0 1 /);
  assert.match(arcPath(0, 0.7, 38), /A38 38 0 1 1 /);
  // A value below the zero point draws from the value up to the top.
  assert.equal(arcPath(0.5, 0.25, 38), arcPath(0.25, 0.5, 38));
});
