import { test } from "node:test";
import assert from "node:assert/strict";
import {
  clampScale, defaultScale, effectiveScale, scaleText, wantedSize, withinThree, zoomFor,
} from "../src/scaling.mjs";

test("stored scales are clamped to 0.45 to 2 and written with at most three decimals", () => {
  assert.equal(clampScale(3), 2);
  assert.equal(clampScale(0.2), 0.45);
  assert.equal(clampScale(1.1), 1.1);
  assert.equal(scaleText(0.75), "0.75");
  assert.equal(scaleText(2 / 3), "0.667");
  assert.equal(scaleText(1), "1");
});

test("the zoom fits the design into the window", () => {
  assert.equal(zoomFor(1240, 552, 552), 1);
  assert.equal(zoomFor(930, 552, 552), 0.75);
  assert.equal(zoomFor(2480, 552, 552), 1);
  assert.equal(zoomFor(2480, 1104, 552), 2);
});

test("the default scale takes 90 % of the screen's width and 85 % of its height, at most 1", () => {
  const cases = [
    [{ width: 1920, height: 1080 }, 552, 1],
    [{ width: 1240, height: 900 }, 552, 0.9],
    [{ width: 1366, height: 500 }, 552, 0.77],
    [{ width: 600, height: 400 }, 552, 0.45],
    [{}, 868, Math.min(0.9, (900 * 0.85) / 868)],
  ];
  for (const [screen, height, scale] of cases) {
    assert.ok(Math.abs(defaultScale(screen, height) - scale) < 0.001, `${JSON.stringify(screen)} → ${defaultScale(screen, height)}`);
  }
});

test("the wanted window size keeps the design's proportions within 90 % of the screen's height", () => {
  const screen = { width: 1920, height: 1200 };
  assert.deepEqual(wantedSize(0, screen, 552), [1240, 552]);
  assert.deepEqual(wantedSize(0.75, screen, 552), [930, 414]);
  assert.deepEqual(wantedSize(2, screen, 552), [2426, 1080], "no taller than 90 % of 1200");
  assert.equal(effectiveScale(0.45, { width: 800, height: 300 }, 552), 0.45);
  assert.equal(withinThree(1243, 549, [1240, 552]), true);
  assert.equal(withinThree(1244, 552, [1240, 552]), false);
});
