// Builders for the factory presets' compact definitions. Each returns a plain
// partial patch (parameter key → engine value, a modulation target as a key);
// `preset` merges its parts left to right, so a later entry overrides an
// earlier one. Names and values come from the parameter source, so a typo in a
// field or a label fails when the data set loads, not when it is heard.
import { GROOVE_LABELS, LISTS, MODEL_LABELS, PARAMS, PARAM_INDEX } from "../app/synths/kelo/params.mjs";

// The preset categories in browser order: key and label.
export const CATEGORIES = [
  { key: "latin", label: "Latin" },
  { key: "afro", label: "Afro & world" },
  { key: "electronic", label: "Electronic" },
  { key: "techno", label: "Techno & electro" },
  { key: "industrial", label: "Industrial & Schranz" },
  { key: "trance", label: "Trance & psy" },
  { key: "hiphop", label: "Hip-hop & trap" },
  { key: "tribal", label: "Tribal" },
  { key: "euclid", label: "Euclid & glitch" },
];

function indexOfLabel(labels, label, what) {
  const index = labels.indexOf(label);
  if (index < 0) throw new Error(`unknown ${what} "${label}"`);
  return index;
}

function listValue(list, label, what) {
  const entry = list.find((item) => item.label === label);
  if (!entry) throw new Error(`unknown ${what} "${label}"`);
  return entry.value;
}

// Drum models by the name the data set uses.
export const KICK = indexOfLabel(MODEL_LABELS, "Kick", "model");
export const SNARE = indexOfLabel(MODEL_LABELS, "Snare", "model");
export const TOM = indexOfLabel(MODEL_LABELS, "Tom", "model");
export const CONGA = indexOfLabel(MODEL_LABELS, "Conga", "model");
export const BONGO = indexOfLabel(MODEL_LABELS, "Bongo", "model");
export const TABLA = indexOfLabel(MODEL_LABELS, "Tabla", "model");
export const DJEMBE = indexOfLabel(MODEL_LABELS, "Djembe", "model");
export const WOOD = indexOfLabel(MODEL_LABELS, "Wood block", "model");
export const COWBELL = indexOfLabel(MODEL_LABELS, "Cowbell / agogo", "model");
export const BELL = indexOfLabel(MODEL_LABELS, "Bell / kalimba", "model");
export const HAT = indexOfLabel(MODEL_LABELS, "Hi-hat", "model");
export const CYMBAL = indexOfLabel(MODEL_LABELS, "Cymbal", "model");
export const SHAKER = indexOfLabel(MODEL_LABELS, "Shaker", "model");
export const CLAP = indexOfLabel(MODEL_LABELS, "Clap", "model");
export const RIM = indexOfLabel(MODEL_LABELS, "Rim", "model");
export const TAIKO = indexOfLabel(MODEL_LABELS, "Taiko", "model");
export const UDU = indexOfLabel(MODEL_LABELS, "Udu", "model");
export const TRIANGLE = indexOfLabel(MODEL_LABELS, "Triangle", "model");

// Lane modes, choke groups, modulation sources and distortion modes.
export const OFF = listValue(LISTS.laneRhythm, "Off", "lane rhythm");
export const GROOVE = listValue(LISTS.laneRhythm, "Groove", "lane rhythm");
export const EUCLID = listValue(LISTS.laneRhythm, "Euclid", "lane rhythm");
export const STEPS = listValue(LISTS.laneRhythm, "Steps", "lane rhythm");
export const NO_CHOKE = listValue(LISTS.choke, "—", "choke group");
export const CHOKE_A = listValue(LISTS.choke, "A", "choke group");
export const CHOKE_B = listValue(LISTS.choke, "B", "choke group");
export const LFO1 = listValue(LISTS.modSource, "LFO 1", "source");
export const LFO2 = listValue(LISTS.modSource, "LFO 2", "source");
export const VELOCITY = listValue(LISTS.modSource, "Velocity", "source");
export const RANDOM = listValue(LISTS.modSource, "Random", "source");
export const STEP = listValue(LISTS.modSource, "Step", "source");
export const MACRO1 = listValue(LISTS.modSource, "Macro 1", "source");
export const SOFT = listValue(LISTS.fxMode, "Soft", "FX mode");
export const HARD = listValue(LISTS.fxMode, "Hard", "FX mode");
export const TUBE = listValue(LISTS.fxMode, "Tube", "FX mode");
export const FOLD = listValue(LISTS.fxMode, "Fold", "FX mode");
export const CRUSH = listValue(LISTS.fxMode, "Bit crush", "FX mode");

// Engine values of list entries named by their labels.
export const grooveOf = (label) => indexOfLabel(GROOVE_LABELS, label, "groove");
export const syncOf = (label) => listValue(LISTS.lfoSync, label, "LFO sync");
export const waveOf = (label) => listValue(LISTS.lfoWave, label, "LFO wave");
export const rateOf = (label) => listValue(LISTS.step, label, "step");
export const fillOf = (label) => listValue(LISTS.fill, label, "fill");
export const phraseOf = (label) => listValue(LISTS.phrase, label, "phrase");

const PAD_FIELDS = ["tune", "decay", "tone", "snap", "noise", "bend", "color", "level", "pan", "send", "choke"];
const LANE_FIELDS = ["mode", "hits", "rotate", "chance", "accent", "ratchet", "steps"];
const capitalised = (field) => field[0].toUpperCase() + field.slice(1);

// A lane's step mask from a text of 16 characters: "x" at position i sets bit i.
export function stepsMask(text) {
  if (typeof text !== "string" || text.length !== 16) {
    throw new Error(`a step text has 16 characters, got ${JSON.stringify(text)}`);
  }
  let mask = 0;
  for (let i = 0; i < 16; i += 1) if (text[i] === "x") mask |= 1 << i;
  return mask;
}

// The pad's model and its fields by their lower-case names (tune → kNTune).
export function padPatch(pad, model, fields = {}) {
  const patch = { [`k${pad}Model`]: model };
  for (const [field, value] of Object.entries(fields)) {
    if (!PAD_FIELDS.includes(field)) throw new Error(`pad ${pad}: no field "${field}"`);
    patch[`k${pad}${capitalised(field)}`] = value;
  }
  return patch;
}

// The lane's fields the same way; `steps` is a step text.
export function lanePatch(lane, fields) {
  const patch = {};
  for (const [field, value] of Object.entries(fields)) {
    if (!LANE_FIELDS.includes(field)) throw new Error(`lane ${lane}: no field "${field}"`);
    patch[`r${lane}${capitalised(field)}`] = field === "steps" ? stepsMask(value) : value;
  }
  return patch;
}

// The usual kit: pad, role, model and the fields every role starts from.
const KIT = [
  { pad: 1, role: "kick", model: KICK, fixed: true, base: { decay: 0.4, snap: 0.6, bend: 0.25, level: 0.85 } },
  { pad: 2, role: "snare", model: SNARE, base: { decay: 0.22, noise: 0.7 } },
  { pad: 3, role: "hat", model: HAT, fixed: true, base: { decay: 0.05, level: 0.48, choke: CHOKE_A } },
  { pad: 4, role: "open", model: HAT, fixed: true, base: { decay: 0.3, level: 0.42, choke: CHOKE_A } },
  { pad: 5, role: "clap", model: CLAP, base: { level: 0.5 } },
  { pad: 6, role: "rim", model: RIM, base: { level: 0.45 } },
  { pad: 7, role: "tom", model: TOM, base: { level: 0.5 } },
  { pad: 8, role: "cymbal", model: CYMBAL, base: { decay: 1.8, level: 0.32 } },
];
const ROLES = KIT.map((entry) => entry.role);

// The eight pads of a usual kit, each role optional (a missing role leaves its
// pad alone). kick, hat and open take fields; the other roles take
// [model, fields], the model replacing the role's own.
export function standardKit(roles) {
  for (const role of Object.keys(roles)) {
    if (!ROLES.includes(role)) throw new Error(`standardKit: no role "${role}"`);
  }
  const patch = {};
  for (const { pad, role, model, fixed, base } of KIT) {
    if (!(role in roles)) continue;
    const given = roles[role];
    if (fixed) {
      Object.assign(patch, padPatch(pad, model, { ...base, ...given }));
    } else {
      if (!Array.isArray(given)) throw new Error(`standardKit: role "${role}" takes [model, fields]`);
      const [own, fields = {}] = given;
      Object.assign(patch, padPatch(pad, own, { ...base, ...fields }));
    }
  }
  return patch;
}

// The tom role as a rolling psy bass line: a short, low, dark tom.
export function psyTom(fields = {}) {
  return [TOM, { tune: -14, decay: 0.12, tone: 0.3, snap: 0.35, bend: 0.05, noise: 0, level: 0.62, ...fields }];
}

// A matrix slot; the target is a parameter key that the matrix can reach.
export function modulate(slot, source, target, min, max, via) {
  if (!Object.hasOwn(PARAM_INDEX, target) || !PARAMS[PARAM_INDEX[target]].mod) {
    throw new Error(`slot ${slot}: "${target}" is not a modulation target`);
  }
  const patch = { [`m${slot}Src`]: source, [`m${slot}Dst`]: target, [`m${slot}Min`]: min, [`m${slot}Max`]: max };
  if (via !== undefined) patch[`m${slot}Via`] = via;
  return patch;
}

// A hand-played wobble: each hit of the pad a little off its tune.
export const randomTune = (pad, slot = 1) => modulate(slot, RANDOM, `k${pad}Tune`, -0.008, 0.008);

// The closed hat's tone breathing over four bars on LFO 1.
export const lfoHatTone = (slot = 1) => ({
  l1Sync: syncOf("4 bars"),
  l1Wave: waveOf("Sine"),
  ...modulate(slot, LFO1, "k3Tone", -0.3, 0.3),
});

const CATEGORY_KEYS = CATEGORIES.map((category) => category.key);

// A factory preset: its name, category key and the merged patch of its parts.
export function preset(name, category, ...parts) {
  if (!CATEGORY_KEYS.includes(category)) throw new Error(`${name}: no category "${category}"`);
  return { name, category, patch: Object.assign({}, ...parts) };
}
