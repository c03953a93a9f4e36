// The step lanes of the Rhythm page: one row per lane with its on/off dot,
// mode, the steps of one bar of variation 0 lit by how hard they hit, and
// the lane's knobs. Tapping a step draws it into the lane's own steps.
import { h } from "./dom.mjs";

const OFF = 0;
const GROOVE = 1;
const EUCLID = 2;
const STEPS = 3;
const LANES = [1, 2, 3, 4, 5, 6, 7, 8];
const EUCLID_COLUMNS = [
  { name: "Hits", field: "Hits" },
  { name: "Rotate", field: "Rotate" },
];
const COLUMNS = [
  { name: "Chance", field: "Chance" },
  { name: "Accent", field: "Accent" },
  { name: "Rolls", field: "Ratchet" },
];
const STEPS_TITLE = "tap: hit or rest";
const DRAW_TITLE = "tap: the lane turns to Steps with what it plays now, and this step to a hit or a rest";

// The values a pattern depends on: the lanes, the rhythm's own settings
// (Keys and Key mode only say how keys play it), and the matrix with the
// macros, which can move density, variation, evolve and the lane values. The
// LFOs never run in the page's engine, so their settings change nothing here.
const RHYTHM_SETTINGS = [
  "groove", "density", "complexity", "swing", "humanize", "fill", "rate", "length", "seed", "phrase", "evolve",
];
const isPatternKey = (key) => /^(r\d|m\d|macro\d)/.test(key) || RHYTHM_SETTINGS.includes(key);

// The last pattern drawn, by generator: a full redraw with unchanged values
// draws it again without computing it.
const drawn = new WeakMap();

// The mode each lane had before its dot switched it off, by patch object: a
// loaded preset is a new patch and starts with none.
const remembered = new WeakMap();
function rememberedModes(patch) {
  if (!remembered.has(patch)) remembered.set(patch, new Map());
  return remembered.get(patch);
}

// For a preset whose values arrive into the same patch object (a program the
// host loads).
export const forgetLaneModes = (patch) => remembered.delete(patch);

// Per lane, the largest velocity on each step of the bar (hits folded by
// their whole step).
function laneCells(pattern) {
  const { steps } = pattern;
  const cells = LANES.map(() => new Float32Array(steps));
  for (const { step, slot, velocity } of pattern.hits) {
    const lane = cells[slot];
    if (!lane) continue;
    const s = Math.floor(step) % steps;
    if (velocity > lane[s]) lane[s] = velocity;
  }
  return cells;
}

export function stepLanes(ctx) {
  const keys = ctx.definition.params.map((param) => param.key).filter(isPatternKey);
  const patternKey = () => keys.map((key) => ctx.value(key)).join("|");
  const mode = (n) => Number(ctx.value(`r${n}Mode`));
  const columns = LANES.some((n) => mode(n) === EUCLID) ? [...EUCLID_COLUMNS, ...COLUMNS] : COLUMNS;

  const numbers = h("div.step-numbers");
  const rows = LANES.map((n) => laneRow(ctx, n, mode(n), columns));
  const grid = h(
    "div.step-lanes-grid",
    { style: { "--knob-columns": String(columns.length) } },
    h(
      "div.step-lanes-top",
      {},
      h("h2.section-title", {}, "Step lanes"),
      h("span.lane-heading", {}, "Groove"),
      numbers,
      columns.map((column) => h("span.lane-heading.knob-heading", {}, column.name)),
    ),
    rows.map((row) => row.element),
  );

  let shownKey = null;
  let cells = null;
  let stepCount = 0;

  function paint(key, pattern) {
    shownKey = key;
    if (pattern.steps !== stepCount) {
      stepCount = pattern.steps;
      numbers.replaceChildren(
        ...Array.from({ length: stepCount }, (_, s) => h(`span${s % 4 === 0 ? ".beat" : ""}`, {}, String(s + 1))),
      );
      for (const row of rows) row.build(stepCount);
    }
    cells = laneCells(pattern);
    rows.forEach((row, i) => row.show(cells[i]));
  }

  // Only a value the pattern depends on makes it computed again.
  function fill() {
    const key = patternKey();
    if (key === shownKey) return;
    const last = drawn.get(ctx.patterns);
    if (last?.key === key) {
      paint(key, last.pattern);
      return;
    }
    shownKey = key;
    ctx.patterns.generate(ctx.patch, 1, 0).then((pattern) => {
      drawn.set(ctx.patterns, { key, pattern });
      // A newer request supersedes this one.
      if (shownKey === key) paint(key, pattern);
    });
  }
  ctx.onRefresh(fill);

  // Steps: the lit cells (or the lane's own steps) with this step flipped.
  grid.addEventListener("click", (event) => {
    const cell = event.target.closest(".step-cell");
    if (!cell || !cells) return;
    const n = Number(cell.dataset.lane);
    const s = Number(cell.dataset.step);
    const litMask = cells[n - 1].reduce((mask, value, i) => (value > 0 ? mask | (1 << i) : mask), 0);
    const mask = mode(n) === STEPS ? Number(ctx.value(`r${n}Steps`)) : litMask;
    const next = (mask ^ (1 << s)) >>> 0;
    if (mode(n) === STEPS) {
      ctx.set(`r${n}Steps`, next);
      return;
    }
    ctx.patch[`r${n}Steps`] = next;
    ctx.set(`r${n}Mode`, STEPS, true);
  });

  return grid;
}

function laneRow(ctx, n, mode, columns) {
  const name = ctx.padName(n);
  const off = mode === OFF;
  const dot = h("button.lane-dot", {
    type: "button",
    title: `switch ${name}'s lane ${off ? "on again" : "off"}`,
    attrs: { "aria-pressed": String(!off) },
    onclick: () => {
      const modes = rememberedModes(ctx.patch);
      const now = Number(ctx.value(`r${n}Mode`));
      if (now === OFF) {
        ctx.set(`r${n}Mode`, modes.get(n) ?? GROOVE, true);
        return;
      }
      modes.set(n, now);
      ctx.set(`r${n}Mode`, OFF, true);
    },
  });
  const steps = h("div.lane-steps");
  const knobs = columns.map((column) => {
    if (mode !== EUCLID && EUCLID_COLUMNS.includes(column)) return h("span.lane-knob");
    const knob = ctx.control(`r${n}${column.field}`, { size: "tiny" });
    knob.title = `${column.name} (${name}): drag up or down · tap: exact value`;
    return h("span.lane-knob", {}, knob);
  });
  const element = h(
    `div.step-lane.lane-${n}${off ? ".off" : ""}`,
    {},
    h("div.lane-name", {}, dot, h("span", {}, name)),
    ctx.control(`r${n}Mode`, { label: null }),
    steps,
    knobs,
  );

  let cellElements = [];
  let shown = [];
  function build(count) {
    const title = mode === STEPS ? STEPS_TITLE : DRAW_TITLE;
    cellElements = Array.from({ length: count }, (_, s) =>
      h(`button.step-cell${s % 4 === 0 ? ".beat" : ""}`, {
        type: "button",
        title,
        dataset: { lane: String(n), step: String(s) },
        attrs: { "aria-label": `Lane ${n} step ${s + 1}`, "aria-pressed": "false" },
      }),
    );
    shown = cellElements.map(() => "");
    steps.replaceChildren(...cellElements);
  }

  // Only cells whose shown value changes are touched.
  function show(values) {
    cellElements.forEach((cell, s) => {
      const text = values[s] > 0 ? values[s].toFixed(2) : "";
      if (text === shown[s]) return;
      shown[s] = text;
      cell.classList.toggle("lit", text !== "");
      cell.setAttribute("aria-pressed", String(text !== ""));
      if (text) cell.style.setProperty("--hit", text);
      else cell.style.removeProperty("--hit");
    });
  }

  return { element, build, show };
}
