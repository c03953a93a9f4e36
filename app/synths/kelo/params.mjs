// Kelo's 226 engine parameters: the one place that says what each one is.
//
// Every consumer is produced from this list: the engine's `Param` enumeration,
// defaults and `PARAM_INFO` (gen_params_table.mjs), the plug-in's host
// descriptors and the editor page's descriptors. Entries are in engine order.
//
// Fields of an entry:
//   key              engine key, host symbol and patch key ("k3Decay")
//   name, unit       what the host shows
//   kind             "plain" | "log" | "integer" | "list" (host hints)
//   min, max         range in engine units (value lists: not used by the host)
//   default          default in engine units
//   list             value list for kind "list": [{ value, label }] in host order
//   info             engine modulation range { min, max, low, curve }
//   label            label on the page
//   pageUnit         unit the page shows ("%", "st", "s", "Hz", "bars", "dB", "")
//   section          group on the page ("Pad 1", "Lane 3", "Rhythm", "LFO 2", "FX", "Master")
//   mod              can be a modulation target
//   log              the page knob travels logarithmically
//   step             the page knob rounds to multiples of it
//   target           the page stores a parameter key (modulation target)

export const PAD_COUNT = 8;
export const LANE_COUNT = 8;
export const LFO_COUNT = 2;
export const MACRO_COUNT = 4;
export const SLOT_COUNT = 8;

export const INSTRUMENT_STRIDE = 12;
export const LANE_STRIDE = 7;
export const LFO_STRIDE = 4;
export const SLOT_STRIDE = 5;
export const FIRST_SLOT = 177;

// Value lists (engine value, label), in the order hosts and the page offer them.
const numbered = (labels) => labels.map((label, value) => ({ value, label }));

export const MODEL_LABELS = [
  "Kick", "Snare", "Tom", "Conga", "Bongo", "Tabla", "Djembe", "Wood block",
  "Cowbell / agogo", "Bell / kalimba", "Hi-hat", "Cymbal", "Shaker", "Clap", "Rim",
  "Taiko", "Udu", "Triangle", "Sample",
];

export const GROOVE_LABELS = [
  "Son clave", "Rumba", "Samba", "Baião", "Dembow", "Afrobeat", "House", "Breakbeat",
  "Trap", "Maqsum", "Bembé 12/8", "Bossa nova", "Tribal toms", "Drum & bass", "Cha-cha",
  "Mambo", "Reggae one drop", "Funk", "Boom bap", "Afro house", "Amapiano",
  "UK garage 2-step", "Jersey club", "Cumbia", "Soca", "Electro", "Techno", "Minimal",
  "Hard techno", "Tech house", "Trance", "Trance gallop", "Psytrance", "Full-on psy",
  "Dark psy", "Goa", "Hardstyle", "Hip-hop", "Lo-fi hip-hop", "Drill", "Phonk", "Dubstep",
  "Jungle",
];

// The modulation sources in engine order (the engine's S_<key>): a bipolar
// source swings −1 … 1, the others 0 … 1.
export const MOD_SOURCES = [
  { key: "NONE", label: "—", bipolar: false },
  { key: "LFO1", label: "LFO 1", bipolar: true },
  { key: "LFO2", label: "LFO 2", bipolar: true },
  { key: "VELOCITY", label: "Velocity", bipolar: false },
  { key: "RANDOM", label: "Random", bipolar: true },
  { key: "STEP", label: "Step", bipolar: false },
  { key: "MODWHEEL", label: "Mod wheel", bipolar: false },
  { key: "AFTERTOUCH", label: "Aftertouch", bipolar: false },
  { key: "MACRO1", label: "Macro 1", bipolar: false },
  { key: "MACRO2", label: "Macro 2", bipolar: false },
  { key: "MACRO3", label: "Macro 3", bipolar: false },
  { key: "MACRO4", label: "Macro 4", bipolar: false },
];
export const SOURCE_LABELS = MOD_SOURCES.map((source) => source.label);

// The MIDI note of each pad (slot): General MIDI drum keys. Notes from
// RHYTHM_KEY up are rhythm keys, one per take.
export const SLOT_NOTES = [36, 38, 42, 46, 39, 37, 45, 49];
export const RHYTHM_KEY = 120;

// Sizes the engine, its sandbox, the plug-in and the page share: the engine
// renders at most BLOCK_FRAMES per call, a pad holds PAD_SAMPLE_FRAMES samples
// (3 s at 48 kHz) after its frame count, a pattern at most PATTERN_MAX_HITS hits.
export const BLOCK_FRAMES = 128;
export const PAD_SAMPLE_FRAMES = 144000;
export const PATTERN_MAX_HITS = 4096;

// The plug-in's host-side parameters, host indices 0 … 4; host index
// HOST_SIDE_PARAMS.length + i is engine parameter i. `labels`: a value list by
// position (0, 1, 2 …).
export const HOST_SIDE_PARAMS = [
  { symbol: "pluginRhythm", name: "Rhythm", min: 0, max: 1, default: 0,
    labels: ["Off (pads only)", "With transport"] },
  { symbol: "pluginVariation", name: "Rhythm Variation", min: 0, max: 7, default: 0, labels: [] },
  { symbol: "pluginPatternBars", name: "Pattern Bars", min: 0, max: 5, default: 2,
    labels: ["1 bar", "2 bars", "4 bars", "8 bars", "16 bars", "32 bars"] },
  { symbol: "pluginWritePattern", name: "Write MIDI Pattern", min: 0, max: 1, default: 0, labels: [] },
  { symbol: "pluginRhythmRunning", name: "Rhythm Running", min: 0, max: 1, default: 0, labels: [] },
];

export const LISTS = {
  sound: numbered(MODEL_LABELS),
  choke: numbered(["—", "A", "B"]),
  laneRhythm: numbered(["Off", "Groove", "Euclid", "Steps"]),
  groove: numbered(GROOVE_LABELS),
  fill: [
    { value: 0, label: "off" },
    { value: 2, label: "every 2 bars" },
    { value: 4, label: "every 4 bars" },
    { value: 8, label: "every 8 bars" },
  ],
  step: [
    { value: 7, label: "1/16" },
    { value: 9, label: "1/8 T" },
    { value: 6, label: "1/8" },
    { value: 10, label: "1/8 ." },
    { value: 5, label: "1/4" },
  ],
  keys: numbered(["hold to play", "latch (tap again: stop)"]),
  phrase: [1, 2, 4, 8, 16].map((value) => ({ value, label: value === 1 ? "1 bar" : `${value} bars` })),
  keyMode: numbered([
    "pads: every key hits a pad",
    "pitch: every key hits pad 1, tuned from C2",
  ]),
  lfoWave: numbered(["Sine", "Triangle", "Saw down", "Square", "S&H", "Smooth random", "Saw up"]),
  lfoSync: [
    { value: 0, label: "free (Hz)" },
    { value: 13, label: "own length (bars)" },
    { value: 12, label: "16 bars" },
    { value: 11, label: "8 bars" },
    { value: 1, label: "4 bars" },
    { value: 2, label: "2 bars" },
    { value: 3, label: "1 bar" },
    { value: 4, label: "1/2" },
    { value: 5, label: "1/4" },
    { value: 6, label: "1/8" },
    { value: 7, label: "1/16" },
    { value: 8, label: "1/4 T" },
    { value: 9, label: "1/8 T" },
    { value: 10, label: "1/8 ." },
  ],
  modSource: numbered(SOURCE_LABELS),
  fxMode: numbered(["Soft", "Hard", "Tube", "Fold", "Bit crush"]),
  // modTarget is derived below from the entries marked `mod`.
};

// Placeholder range of entries that are never modulation targets.
const NO_INFO = { min: 0, max: 1, low: 0, curve: 0 };

function linear(min, max) {
  return { min, max, low: 0, curve: 0 };
}
function logarithmic(min, max) {
  return { min, max, low: min, curve: 1 };
}

// A continuous parameter (kind plain or log).
function number(key, name, label, min, max, value, extra = {}) {
  const log = extra.log === true;
  return {
    key, name, unit: extra.unit ?? "", kind: log ? "log" : "plain",
    min, max, default: value,
    info: log ? logarithmic(min, max) : linear(min, max),
    label, pageUnit: extra.pageUnit ?? extra.unit ?? "", section: extra.section ?? "",
    mod: extra.mod ?? true, log, step: extra.step ?? 0, target: false,
  };
}

// A whole-number parameter (kind integer); never a modulation target.
function integer(key, name, label, min, max, value, extra = {}) {
  return {
    key, name, unit: "", kind: "integer", min, max, default: value,
    info: extra.info ?? linear(min, max),
    label, pageUnit: "", section: extra.section ?? "",
    mod: false, log: false, step: 1, target: false,
  };
}

// A value-list parameter (kind list); never a modulation target.
function choice(key, name, label, list, value, extra = {}) {
  const values = list.map((entry) => entry.value);
  return {
    key, name, unit: "", kind: "list",
    min: Math.min(...values), max: Math.max(...values), default: value, list,
    info: NO_INFO, label, pageUnit: "", section: extra.section ?? "",
    mod: false, log: false, step: 0, target: extra.target ?? false,
  };
}

const PAD_MODEL_DEFAULTS = [0, 1, 10, 10, 13, 14, 2, 11];

function padBlock(n) {
  const section = `Pad ${n}`;
  const k = (suffix) => `k${n}${suffix}`;
  const name = (what) => `Pad ${n} ${what}`;
  return [
    choice(k("Model"), name("Sound"), "Sound", LISTS.sound, PAD_MODEL_DEFAULTS[n - 1]),
    number(k("Tune"), name("Tune"), "Tune", -24, 24, 0, { unit: "st", section }),
    number(k("Decay"), name("Decay"), "Decay", 0.02, 4, 0.4, { unit: "s", log: true, section }),
    number(k("Tone"), name("Tone"), "Tone", 0, 1, 0.6, { pageUnit: "%", section }),
    number(k("Snap"), name("Snap"), "Snap", 0, 1, 0.5, { pageUnit: "%", section }),
    number(k("Noise"), name("Noise"), "Noise", 0, 1, 0.3, { pageUnit: "%", section }),
    number(k("Bend"), name("Bend"), "Bend", -1, 1, 0.2, { section }),
    number(k("Color"), name("Color"), "Color", 0, 1, 0.5, { pageUnit: "%", section }),
    number(k("Level"), name("Level"), "Level", 0, 1, 0.8, { pageUnit: "%", section }),
    number(k("Pan"), name("Pan"), "Pan", -1, 1, 0, { section }),
    number(k("Send"), name("Reverb"), "Reverb", 0, 1, 0.1, { pageUnit: "%", section }),
    choice(k("Choke"), name("Choke"), "Choke", LISTS.choke, 0),
  ];
}

function laneBlock(n) {
  const section = `Lane ${n}`;
  const r = (suffix) => `r${n}${suffix}`;
  const name = (what) => `Lane ${n} ${what}`;
  return [
    choice(r("Mode"), name("Rhythm"), "Rhythm", LISTS.laneRhythm, 1),
    integer(r("Hits"), name("Hits"), "Hits", 0, 16, 4, { section }),
    integer(r("Rotate"), name("Rotate"), "Rotate", 0, 15, 0, { section }),
    number(r("Chance"), name("Chance"), "Chance", 0, 1, 1, { pageUnit: "%", section }),
    number(r("Accent"), name("Accent"), "Accent", 0, 1, 0.6, { pageUnit: "%", section }),
    number(r("Ratchet"), name("Rolls"), "Rolls", 0, 1, 0, { pageUnit: "%", section }),
    integer(r("Steps"), name("Steps"), `Steps ${n}`, 0, 65535, 0),
  ];
}

function rhythmGlobals() {
  const section = "Rhythm";
  return [
    choice("groove", "Groove", "Groove", LISTS.groove, 6),
    number("density", "Density", "Density", 0, 1, 0.6, { pageUnit: "%", section }),
    number("complexity", "Variation", "Variation", 0, 1, 0.25, { pageUnit: "%", section }),
    number("swing", "Swing", "Swing", 0, 0.5, 0.05, { pageUnit: "%", section }),
    number("humanize", "Humanize", "Humanize", 0, 1, 0.2, { pageUnit: "%", section }),
    choice("fill", "Fill", "Fill", LISTS.fill, 4),
    choice("rate", "Step", "Step", LISTS.step, 7),
    integer("length", "Steps", "Steps", 4, 16, 16),
    integer("seed", "Seed", "Seed", 0, 999, 1),
    choice("playMode", "Keys", "Keys", LISTS.keys, 0),
    choice("phrase", "Phrase", "Phrase", LISTS.phrase, 4),
    number("evolve", "Evolve", "Evolve", 0, 1, 0, { pageUnit: "%", section }),
    choice("keyMode", "Key mode", "Key mode", LISTS.keyMode, 0),
  ];
}

const LFO_DEFAULTS = [
  { wave: 0, sync: 3, rate: 1, bars: 8 },
  { wave: 4, sync: 7, rate: 4, bars: 8 },
];

function lfoBlock(n) {
  const section = `LFO ${n}`;
  const d = LFO_DEFAULTS[n - 1];
  return [
    choice(`l${n}Wave`, `LFO ${n} Wave`, "Wave", LISTS.lfoWave, d.wave),
    choice(`l${n}Sync`, `LFO ${n} Sync`, "Sync", LISTS.lfoSync, d.sync),
    number(`l${n}Rate`, `LFO ${n} Rate`, "Rate", 0.02, 30, d.rate, { unit: "Hz", log: true, section }),
    number(`l${n}Bars`, `LFO ${n} Bars`, "Bars", 0.25, 64, d.bars,
      { unit: "bars", log: true, mod: false, section }),
  ];
}

function macro(n) {
  return number(`macro${n}`, `Macro ${n}`, `Macro ${n}`, 0, 1, 0, { pageUnit: "%", mod: false });
}

function slotBlock(n) {
  return [
    choice(`m${n}Src`, `Mod Source ${n}`, `Source ${n}`, LISTS.modSource, 0),
    choice(`m${n}Dst`, `Mod Target ${n}`, `Target ${n}`, [], 0, { target: true }),
    number(`m${n}Min`, `Mod Min ${n}`, `Min ${n}`, -1, 1, 0, { mod: false }),
    number(`m${n}Max`, `Mod Max ${n}`, `Max ${n}`, -1, 1, 0, { mod: false }),
    choice(`m${n}Via`, `Mod Via ${n}`, `Via ${n}`, LISTS.modSource, 0),
  ];
}

function effects() {
  const section = "FX";
  return [
    choice("drMode", "FX Mode", "Mode", LISTS.fxMode, 2, { section }),
    number("drDrive", "FX Drive", "Drive", 0, 1, 0, { pageUnit: "%", section }),
    number("glue", "FX Glue", "Glue", 0, 1, 0.3, { pageUnit: "%", section }),
    number("eqLow", "FX Low", "Low", -12, 12, 0, { unit: "dB", step: 0.5, section }),
    number("eqHigh", "FX High", "High", -12, 12, 0, { unit: "dB", step: 0.5, section }),
    number("rvSize", "FX Room size", "Room size", 0, 1, 0.45, { pageUnit: "%", section }),
    number("rvDamp", "FX Damping", "Damping", 0, 1, 0.5, { pageUnit: "%", section }),
    number("rvLevel", "FX Reverb level", "Reverb level", 0, 1, 0.8, { pageUnit: "%", section }),
    number("volume", "Volume", "Volume", 0, 1, 0.6, { pageUnit: "%", section: "Master" }),
  ];
}

const range = (count) => Array.from({ length: count }, (_, i) => i + 1);

export const PARAMS = [
  ...range(PAD_COUNT).flatMap(padBlock),
  ...range(LANE_COUNT).flatMap(laneBlock),
  ...rhythmGlobals(),
  ...range(LFO_COUNT).flatMap(lfoBlock),
  ...range(MACRO_COUNT).map(macro),
  ...range(SLOT_COUNT).flatMap(slotBlock),
  ...effects(),
];

// The modulation targets: position 0 is none, then every modulatable entry in
// engine order, carrying its engine index + 1.
LISTS.modTarget = [
  { value: 0, label: "—" },
  ...PARAMS.flatMap((param, index) => (param.mod ? [{ value: index + 1, label: param.name }] : [])),
];
for (const param of PARAMS) {
  if (param.target) {
    param.list = LISTS.modTarget;
    param.min = 0;
    param.max = LISTS.modTarget[LISTS.modTarget.length - 1].value;
  }
}

export const PARAM_COUNT = PARAMS.length;
export const PARAM_INDEX = Object.fromEntries(PARAMS.map((param, index) => [param.key, index]));
