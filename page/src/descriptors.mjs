// The page's parameter descriptors and the definition built from them. Every
// descriptor comes from the engine's parameter list, in engine order, so the
// page can never disagree with the engine about a label, range or default.
import { MOD_SOURCES, PARAMS } from "../../app/synths/kelo/params.mjs";
import { migrate, patchToValues } from "../../presets/patch.mjs";

// A numeric descriptor; modulatable unless the extra fields say otherwise.
export function numberParam(key, label, min, max, value, unit = "", extra = {}) {
  return { key, label, min, max, value, unit, mod: true, ...extra };
}

// An option descriptor: options are [value, text] pairs. Never modulatable.
export function choiceParam(key, label, options, value, extra = {}) {
  return { key, label, options, value, ...extra, mod: false };
}

// A modulation target: the patch holds a parameter key, "" for none.
function targetParam(key, label) {
  return { key, label, value: "", target: true, mod: false };
}

// The twelve modulation sources in engine order, each with its colour.
const SOURCE_COLORS = [
  "#999", "#ffb340", "#ff7a59", "#3ad1ff", "#7c8cff", "#ff5fa2", "#5be37a", "#e6d55a",
  "#c58bff", "#40e0c0", "#ffd166", "#ff9f1c",
];

export const SOURCES = MOD_SOURCES.map(({ key, label, bipolar }, index) => ({
  index,
  key,
  label,
  bipolar,
  color: SOURCE_COLORS[index],
}));

function describe(param) {
  if (param.target) return targetParam(param.key, param.label);
  const section = param.section ? { section: param.section } : {};
  if (param.kind === "list") {
    const options = param.list.map((entry) => [entry.value, entry.label]);
    return choiceParam(param.key, param.label, options, param.default, section);
  }
  const extra = { ...section };
  if (!param.mod) extra.mod = false;
  if (param.log) extra.log = true;
  if (param.step) extra.step = param.step;
  return numberParam(param.key, param.label, param.min, param.max, param.default, param.pageUnit, extra);
}

export function createDefinition() {
  const params = PARAMS.map(describe);
  const index = Object.fromEntries(params.map((param, position) => [param.key, position]));
  return {
    params,
    sources: SOURCES,
    index,
    slotCount: params.filter((param) => param.target).length,
    targets: params.filter((param) => param.mod && !param.options),
    param: (key) => (Object.hasOwn(index, key) ? params[index[key]] : undefined),
    migrate,
    patchToValues,
  };
}

// The patch of a fresh track: every default in the patch's own form.
export function defaultPatch(definition) {
  const patch = Object.fromEntries(definition.params.map((param) => [param.key, param.value]));
  patch.padSamples = {};
  return patch;
}

// The source a macro knob stands for, found by its key in capitals.
export function macroSource(key) {
  return SOURCES.find((source) => source.key === key.toUpperCase());
}

// The title of a parameter: its section and label, a leading word and number
// written once (section "LFO 1" and label "Rate" give "LFO 1 Rate"; "Lane 3"
// and "Steps 3" stay apart, but "Macro 1" without a section is just that).
// The name a control is announced by: its title, or, for a control without a
// section (the selects), its label after the pad, lane or LFO its key names.
export function accessibleName(param, label = param.label) {
  if (param.section) return paramTitle(param, label);
  const owner = /^([krl])(\d)[A-Z]/.exec(param.key);
  if (!owner) return label;
  const group = { k: "Pad", r: "Lane", l: "LFO" }[owner[1]];
  return `${group} ${owner[2]} ${label}`;
}

export function paramTitle(param, label = param.label) {
  const section = param.section ?? "";
  if (!section) return label;
  if (label === section || label.startsWith(`${section} `)) return label;
  return `${section} ${label}`;
}
