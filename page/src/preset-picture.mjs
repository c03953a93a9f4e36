// The rhythm picture on a preset card: one bar per step of one bar of the
// preset's rhythm, as tall as the velocities falling on that step. Worked
// out once per preset for the page's life.
import { h } from "./dom.mjs";

const LOWEST = 18;
const RANGE = 82;
const cache = new Map();

// Bar heights in percent: the velocity sums per step (hits counted at their
// whole step, wrapped into the bar) over the largest sum.
export function rhythmHeights({ hits, steps }) {
  const sums = new Array(steps).fill(0);
  for (const { step, velocity } of hits) sums[((Math.floor(step) % steps) + steps) % steps] += velocity;
  const largest = Math.max(0.001, ...sums);
  return sums.map((sum) => Math.round(LOWEST + RANGE * (sum / largest)));
}

// `key` names the preset's rhythm (a factory preset by itself, a user preset
// by its name and patch); the picture stays empty until it is worked out.
export function rhythmPicture(ctx, preset, key) {
  const element = h("div.card-picture", { attrs: { "aria-hidden": "true" } });
  let entry = cache.get(key);
  if (!entry) {
    entry = { heights: null };
    entry.ready = ctx.patterns.generate(preset.patch, 1, 0).then((pattern) => (entry.heights = rhythmHeights(pattern)));
    cache.set(key, entry);
  }
  if (entry.heights) drawBars(element, entry.heights);
  else entry.ready.then((heights) => drawBars(element, heights));
  return element;
}

function drawBars(element, heights) {
  element.replaceChildren(...heights.map((height) => h("span.card-picture-step", { style: { height: `${height}%` } })));
}
