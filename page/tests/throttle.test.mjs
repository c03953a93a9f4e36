import { test } from "node:test";
import assert from "node:assert/strict";
import { manualClock } from "./clock.mjs";
import { createThrottle } from "../src/throttle.mjs";

// Runs a stream of requests `every` ms apart until `until`, and gives the
// times the throttled action ran up to `end`.
function runs({ every, until, end, delay = 60 }) {
  const clock = manualClock();
  const times = [];
  const throttle = createThrottle(() => times.push(clock.now()), delay, clock);
  for (let at = 0; at <= until; at += every) {
    clock.advance(at - clock.now());
    throttle.request();
  }
  clock.advance(end - clock.now());
  return times;
}

test("a stream of requests runs the action every 60 ms while it lasts, not only after it", () => {
  const cases = [
    { name: "one request", every: 30, until: 0, end: 500, want: [60] },
    { name: "a 30 ms stream", every: 30, until: 300, end: 500, want: [60, 120, 180, 240, 300, 360] },
    { name: "a 10 ms stream", every: 10, until: 200, end: 500, want: [60, 120, 180, 240] },
    { name: "requests further apart than 60 ms", every: 100, until: 200, end: 500, want: [60, 160, 260] },
  ];
  for (const { name, want, ...stream } of cases) assert.deepEqual(runs(stream), want, name);
});

test("a cancelled run does not happen, and the next request schedules a new one", () => {
  const clock = manualClock();
  const times = [];
  const throttle = createThrottle(() => times.push(clock.now()), 60, clock);
  throttle.request();
  clock.advance(30);
  throttle.cancel();
  clock.advance(100);
  assert.deepEqual(times, []);
  throttle.request();
  clock.advance(100);
  assert.deepEqual(times, [190]);
});
