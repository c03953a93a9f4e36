// The Pads page: the pad tiles with pad copy, and the selected pad editor.
import { MODEL_LABELS, SLOT_NOTES } from "../../app/synths/kelo/params.mjs";
import { buildOptions, h, iconButton, svg } from "./dom.mjs";

export const PAD_NOTES = SLOT_NOTES;
export const SAMPLE_MODEL = 18;
const COPY_FIELDS = ["Model", "Tune", "Decay", "Tone", "Snap", "Noise", "Bend", "Color", "Level", "Pan", "Send", "Choke"];
const COPY_DRAG_PX = 6;
const LIGHT_MS = 140;
const SELECT_REDRAW_MS = 150;

// The recording entry of pad n, or null (an entry without id counts as none).
export function recordingOf(patch, n) {
  const entry = patch.padSamples?.[n];
  return entry && entry.id ? entry : null;
}

// A Sample pad is named after its recording, any other after its model.
export function padName(value, patch, n) {
  const model = Number(value(`k${n}Model`));
  if (model === SAMPLE_MODEL) return recordingOf(patch, n)?.name || "Sample";
  return MODEL_LABELS[model] ?? `Pad ${n}`;
}

export function copyPad(ctx, from, to) {
  for (const field of COPY_FIELDS) ctx.patch[`k${to}${field}`] = ctx.value(`k${from}${field}`);
  const samples = (ctx.patch.padSamples ??= {});
  const entry = recordingOf(ctx.patch, from);
  if (entry) samples[to] = { ...entry };
  else delete samples[to];
  ctx.state.selectedPad = to;
  ctx.changed(true);
  ctx.playPad(to);
}

const COPY_TITLE_OFF = "copy a pad's sound onto another pad";
const COPY_TITLE_ON = "copying is on: drag a pad onto another (or tap one, then the other). Tap here to stop.";

export function copySwitch(ctx) {
  const on = ctx.state.copyMode;
  const icon = svg(
    "svg",
    { class: "copy-icon", viewBox: "0 0 16 16", "aria-hidden": "true" },
    svg("rect", { x: 1.5, y: 1.5, width: 9, height: 9, rx: 1.5 }),
    svg("rect", { x: 5.5, y: 5.5, width: 9, height: 9, rx: 1.5 }),
  );
  return h(
    `button.copy-switch${on ? ".on" : ""}`,
    {
      type: "button",
      title: on ? COPY_TITLE_ON : COPY_TITLE_OFF,
      attrs: { "aria-pressed": String(on) },
      onclick: () => {
        ctx.state.copyMode = !on;
        ctx.redraw();
      },
    },
    icon,
    "Copy",
  );
}

export function padTiles(ctx) {
  const { state } = ctx;
  const grid = h(`div.pad-tiles${state.copyMode ? ".copying" : ""}`);
  const tiles = [];
  // A tapped copy source lives only as long as these tiles.
  let tappedSource = 0;

  const mark = (className, n) => tiles.forEach((tile, i) => tile.classList.toggle(className, i + 1 === n));

  function press(n, tile) {
    ctx.playPad(n);
    tile.classList.add("lit");
    setTimeout(() => tile.classList.remove("lit"), LIGHT_MS);
    if (state.selectedPad !== n) {
      state.selectedPad = n;
      setTimeout(() => ctx.redraw(), SELECT_REDRAW_MS);
    }
  }

  function tap(n) {
    if (tappedSource && tappedSource !== n) {
      const from = tappedSource;
      tappedSource = 0;
      copyPad(ctx, from, n);
      return;
    }
    tappedSource = tappedSource === n ? 0 : n;
    mark("copy-source", tappedSource);
  }

  const tileAt = (x, y) => document.elementFromPoint(x, y)?.closest(".pad-tile");

  for (let n = 1; n <= 8; n++) {
    const tile = h(
      `button.pad-tile.pad-${n}${state.selectedPad === n ? ".selected" : ""}`,
      { type: "button", title: "play this pad; it becomes the selected pad", dataset: { pad: String(n) } },
      h(`span.pad-clay.carve-${n}`, {}, h("span.pad-lamp")),
      h("span.pad-name", {}, ctx.padName(n)),
    );
    let drag = null;
    tile.addEventListener("pointerdown", (event) => {
      if (event.button !== 0) return;
      if (!state.copyMode) {
        press(n, tile);
        return;
      }
      event.preventDefault();
      tile.setPointerCapture(event.pointerId);
      drag = { x: event.clientX, y: event.clientY, moving: false, ghost: null, over: 0 };
    });
    tile.addEventListener("pointermove", (event) => {
      if (!drag) return;
      if (!drag.moving) {
        if (Math.hypot(event.clientX - drag.x, event.clientY - drag.y) < COPY_DRAG_PX) return;
        drag.moving = true;
        tappedSource = 0;
        mark("copy-source", n);
        drag.ghost = h("div.pad-ghost", {}, tile.querySelector(".pad-clay").cloneNode(true));
        document.body.append(drag.ghost);
      }
      const zoom = ctx.zoom();
      drag.ghost.style.left = `${event.clientX / zoom}px`;
      drag.ghost.style.top = `${event.clientY / zoom}px`;
      const over = Number(tileAt(event.clientX, event.clientY)?.dataset.pad ?? 0);
      drag.over = over === n ? 0 : over;
      mark("copy-target", drag.over);
    });
    const finish = (event, cancelled) => {
      if (!drag) return;
      const { moving, ghost, over } = drag;
      drag = null;
      ghost?.remove();
      if (cancelled) {
        tappedSource = 0;
        mark("copy-source", 0);
        mark("copy-target", 0);
        return;
      }
      if (!moving) {
        tap(n);
        return;
      }
      mark("copy-source", 0);
      mark("copy-target", 0);
      if (over) copyPad(ctx, n, over);
    };
    tile.addEventListener("pointerup", (event) => finish(event, false));
    tile.addEventListener("pointercancel", (event) => finish(event, true));
    // Enter or Space on a focused tile acts as a press or a tap.
    tile.addEventListener("click", (event) => {
      if (event.detail !== 0) return;
      if (state.copyMode) tap(n);
      else press(n, tile);
    });
    tiles.push(tile);
  }
  grid.append(...tiles);
  return grid;
}

// The head of the selected pad editor: its number, Sound, the place of the
// Load sample button, and stepping to the previous or next pad.
export function selectedPadHead(ctx) {
  const n = ctx.state.selectedPad;
  const step = (direction) => {
    ctx.state.selectedPad = ((n - 1 + direction + 8) % 8) + 1;
    ctx.redraw();
  };
  return h(
    "div.selected-pad-head",
    {},
    h("span.selected-pad-number", {}, `Pad ${n}`),
    padSound(ctx, { pad: n }),
    ctx.widget("loadSample", { pad: n }),
    iconButton("button.pad-step", "◀", "previous pad", () => step(-1)),
    iconButton("button.pad-step", "▶", "next pad", () => step(1)),
  );
}

// A pad's Sound, the same in the selected pad editor and on the Kit page: its
// recording (when it plays one) and the models; "Sample" is never offered,
// as only Load sample puts a recording on a pad.
export function padSound(ctx, { pad: n }) {
  const key = `k${n}Model`;
  const model = Number(ctx.value(key));
  const recording = recordingOf(ctx.patch, n);
  const entries = [];
  if (recording && model === SAMPLE_MODEL) {
    entries.push({ label: "Recording", options: [[SAMPLE_MODEL, `🎙 ${recording.name || "Sample"}`]] });
  } else if (model === SAMPLE_MODEL) {
    entries.push([SAMPLE_MODEL, "Sample", { hidden: true }]);
  }
  entries.push({
    label: "Sound models",
    options: MODEL_LABELS.slice(0, SAMPLE_MODEL).map((label, value) => [value, label]),
  });
  const drop = buildOptions(
    h("select.pad-sound", {
      title: "the pad's sound: a model, or the recording Load sample put on it",
      attrs: { "aria-label": `Pad ${n} Sound` },
    }),
    entries,
    model,
  );
  // The choice follows the patch through in-place updates.
  ctx.addControl(() => {
    const value = String(ctx.value(key));
    if (drop.value !== value) drop.value = value;
  });
  drop.addEventListener("change", () => {
    const chosen = Number(drop.value);
    if (chosen === SAMPLE_MODEL) return;
    if (ctx.patch.padSamples) delete ctx.patch.padSamples[n];
    ctx.set(key, chosen, true);
    ctx.playPad(n);
  });
  return drop;
}

const SAMPLE_KNOBS = ["Tune", "Decay", "Tone", "Bend", "Level", "Pan", "Send", "Choke"];
const MODEL_KNOBS = ["Tune", "Decay", "Tone", "Snap", "Noise", "Bend", "Color", "Level", "Pan", "Send", "Choke"];

export function selectedPad(ctx) {
  const n = ctx.state.selectedPad;
  const fields = Number(ctx.value(`k${n}Model`)) === SAMPLE_MODEL ? SAMPLE_KNOBS : MODEL_KNOBS;
  return h(
    "div.selected-pad-knobs",
    {},
    fields.map((field) => ctx.control(`k${n}${field}`, { size: "large" })),
  );
}

// The full-width pad button of the narrow Kit page.
export function padButton(ctx, { pad }) {
  return h(
    "button.pad-button",
    { type: "button", onclick: () => ctx.playPad(pad) },
    `▶ ${ctx.padName(pad)}`,
  );
}
