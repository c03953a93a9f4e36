// The card picture's bar heights from a pattern's hits.
import { test } from "node:test";
import assert from "node:assert/strict";
import { rhythmHeights } from "../src/preset-picture.mjs";

test("bar heights: velocity sums per whole step, wrapped into the bar, over the largest", () => {
  const hit = (step, velocity) => ({ step, slot: 0, velocity });
  const cases = [
    // [what, hits, steps, heights]
    ["no hits: every bar at its floor", [], 4, [18, 18, 18, 18]],
    ["one hit is the full height", [hit(2, 0.3)], 4, [18, 18, 100, 18]],
    ["hits on one step add up", [hit(0, 0.5), hit(0, 0.5), hit(1, 0.5)], 4, [100, 59, 18, 18]],
    ["a late hit counts at its whole step", [hit(1.9, 1), hit(3, 0.5)], 4, [18, 100, 18, 59]],
    ["beyond the bar and before it wrap", [hit(5, 1), hit(-0.25, 0.25)], 4, [18, 100, 18, 39]],
    ["silent hits stay at the floor", [hit(1, 0)], 3, [18, 18, 18]],
    ["twelve steps", [hit(11, 0.8), hit(0, 0.4)], 12, [59, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 100]],
  ];
  for (const [what, hits, steps, heights] of cases) assert.deepEqual(rhythmHeights({ hits, steps }), heights, what);
});
