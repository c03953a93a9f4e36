// The page's boot: one pass, top to bottom. The only names it puts on
// `window` are the plug-in's three calls and the storage shim.
/* global KELO_VERSION, KELO_SITE_DEFAULT, ENGINE_WASM */
import { base64ToBytes } from "./base64.mjs";
import { createBridge } from "./bridge.mjs";
import { createDefinition, defaultPatch } from "./descriptors.mjs";
import { openDialog } from "./dialog.mjs";
import { h } from "./dom.mjs";
import { createPatternGenerator } from "./engine.mjs";
import { realClock } from "./gesture.mjs";
import { glue } from "./glue.mjs";
import { createHost, createRhythmState, RHYTHM_KEY } from "./host.mjs";
import { LAYOUT } from "./layout.mjs";
import { createPanel } from "./panel.mjs";
import { createPresets } from "./presets.mjs";
import { createSamples } from "./samples.mjs";
import { createScaling } from "./scaling.mjs";
import { forgetLaneModes } from "./step-lanes.mjs";
import { createStorage, installStorage } from "./storage.mjs";
import { createToast } from "./toast.mjs";
import { createUpdates } from "./updates.mjs";
import { previewSwitch, saveDialog } from "./user-presets.mjs";
import { createWidgets } from "./widgets.mjs";
import { FACTORY_PRESETS } from "../../presets/factory.mjs";

const send = (text) => glue.postMessage(text);

// 1. The storage shim (the browser's own storage when it cannot be replaced).
const shim = createStorage(send);
const installed = installStorage(window, shim.storage);
const storage = () => installed ?? window.localStorage;

// 2. Descriptors and definition, factory presets, the pattern generator.
const definition = createDefinition();
const factoryPresets = FACTORY_PRESETS;
const patterns = createPatternGenerator(() => base64ToBytes(ENGINE_WASM), definition.patchToValues);

// 3. The track with the default patch; last-known host values from the defaults.
const track = {
  id: "plugin",
  name: "Kelo",
  output: { patch: defaultPatch(definition), presetName: "Kelo", category: "latin", edited: false },
};
const rhythm = createRhythmState();
let panel = null;
const bridge = createBridge({
  definition,
  glue,
  clock: realClock,
  track: () => track,
  redraw: () => panel?.scheduleRender(),
  rhythm,
  presetPatch: () => presetPatch(),
});

// 4. State handlers by key: the pad sample deliveries.
const samples = createSamples({
  send,
  track: () => track,
  redraw: () => panel?.scheduleRender(),
  // The toast is made in step 6, before any file can be picked.
  notify: (text) => notify(text),
});
const stateHandlers = new Map(Object.entries(samples.handlers));

// 5. Release the rhythm keys.
for (let note = RHYTHM_KEY; note < RHYTHM_KEY + 8; note++) glue.setState("note", `${note} 0`);

// 6. The panel.
const notify = createToast(document.getElementById("toast"));
const overlay = h("div.panel-overlay");
document.body.append(overlay);
let scaling = null;
const host = createHost({
  bridge,
  glue,
  notify,
  dialog: openDialog,
  rhythm,
  syncPadSamples: (edited) => samples.sync(edited),
  pickSample: (callback) => samples.pick(callback),
});
const site = String(
  (typeof globalThis.KELO_SITE === "string" && globalThis.KELO_SITE) || KELO_SITE_DEFAULT,
).replace(/\/+$/, "");
const updates = createUpdates({
  version: KELO_VERSION,
  site,
  send,
  dialog: openDialog,
  notify,
  redraw: () => panel?.scheduleRender(),
});
const presets = createPresets({ factory: factoryPresets, storage, ctx: () => panel.ctx });
// What the current preset holds: the defaults and the preset's own values.
// A track on no preset (the fresh "Kelo") holds the defaults.
const presetPatch = () => Object.assign(defaultPatch(definition), definition.migrate(presets.current()?.patch));
panel = createPanel({
  definition,
  layout: LAYOUT,
  host,
  widgets: createWidgets({ presets }),
  patterns,
  overlay,
  zoom: () => scaling?.zoom() ?? 1,
  extras: {
    versionButton: () => updates.button(),
    previewSwitch: () => previewSwitch(panel.ctx, storage),
    save: () => saveDialog(panel.ctx, storage),
    presets,
  },
});

// 7. The plug-in's calls.
window.parameterChanged = (index, value) => bridge.parameterChanged(index, value);
window.programLoaded = (index) => {
  const preset = factoryPresets[index];
  if (!preset) return;
  track.output.presetName = preset.name;
  track.output.category = preset.category;
  track.output.edited = false;
  forgetLaneModes(track.output.patch);
  panel.scheduleRender();
};
window.stateChanged = (key, value) => {
  if (stateHandlers.has(key)) {
    stateHandlers.get(key)(value);
    return;
  }
  if (key !== "windowStorage") return;
  if (!shim.deliver(String(value), installed ? undefined : window.localStorage)) return;
  if (scaling.readStoredScale()) scaling.requestSize();
  panel.render();
};

// 8. Window scale (nothing stored yet), resizes and content changes.
scaling = createScaling({
  win: window,
  sheet: () => panel.sheet,
  overlay: () => overlay,
  post: send,
  storage,
});
scaling.readStoredScale();
scaling.watch();

// 9. The panel on the Pads page.
panel.open(track, "pads");

// 10. Design height, zoom, window size.
scaling.start();

// 11. Ready: the plug-in now delivers storage, pad samples and values.
send("plugin hello");
updates.check();
