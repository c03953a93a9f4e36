// The factory data set: list order and names, every value inside its
// parameter, the rows whose values are fixed, and the shape of the sound
// design (no copies, hats that choke, grooves of their style).
import { test } from "node:test";
import assert from "node:assert/strict";
import { GROOVE_LABELS, LISTS, MODEL_LABELS, PARAMS, PARAM_INDEX } from "../../app/synths/kelo/params.mjs";
import { patchToValues } from "../patch.mjs";
import { familyOf } from "../../page/src/grooves.mjs";
import { CATEGORIES, FACTORY_PRESETS } from "../factory.mjs";
import { factoryPrograms, programValues } from "../expand.mjs";

const PROGRAM_NAMES = [
  "Electronic: Init", "Latin: Havana Nights", "Latin: Rumba Patio", "Latin: Rio Carnival",
  "Latin: Sertão Baião", "Latin: Bossa Lounge", "Afro & world: Lagos Groove",
  "Afro & world: Bembé Fire", "Afro & world: Cairo Maqsum", "Afro & world: Desert Caravan",
  "Afro & world: Udu Waters", "Electronic: Warehouse", "Electronic: Dembow Heat",
  "Electronic: Breaks Garage", "Electronic: Trap Rolls", "Electronic: Liquid DnB",
  "Techno & electro: Detroit Electro", "Techno & electro: Robot Funk",
  "Techno & electro: Berlin Basement", "Techno & electro: Warehouse Pulse",
  "Techno & electro: Minimal Clicks", "Techno & electro: Micro House",
  "Techno & electro: Hard Techno Rave", "Techno & electro: Industrial Steel",
  "Techno & electro: Tech House Groove", "Techno & electro: Shaker Tech",
  "Industrial & Schranz: Schranz Loop Grinder", "Industrial & Schranz: Schranz Hammer",
  "Industrial & Schranz: Bunker Rumble", "Industrial & Schranz: Tom Stab Rampage",
  "Industrial & Schranz: Rusted Factory Kick", "Industrial & Schranz: EBM Machine March",
  "Industrial & Schranz: Clang Foundry", "Industrial & Schranz: Noise Burst Assembly",
  "Trance & psy: Uplifting Trance", "Trance & psy: Ibiza Sunrise", "Trance & psy: Trance Gallop",
  "Trance & psy: Progressive Night", "Trance & psy: Psy Forest Floor",
  "Trance & psy: Psy Rolling Bass", "Trance & psy: Full-On Morning",
  "Trance & psy: Full-On Twister", "Trance & psy: Dark Psy Swamp", "Trance & psy: Night Forest",
  "Trance & psy: Goa Temple", "Trance & psy: Hardstyle Arena", "Hip-hop & trap: Golden Era",
  "Hip-hop & trap: Modern Hip-Hop", "Hip-hop & trap: West Coast Bounce",
  "Hip-hop & trap: Lo-Fi Study", "Hip-hop & trap: Rainy Tape", "Hip-hop & trap: Atlanta Trap",
  "Hip-hop & trap: Trap Triplets", "Hip-hop & trap: UK Drill", "Hip-hop & trap: NY Drill Slide",
  "Hip-hop & trap: Memphis Phonk", "Hip-hop & trap: Drift Phonk", "Electronic: Dubstep Halftime",
  "Electronic: Jungle Amen", "Electronic: Electro Breaks", "Electronic: Garage Shuffle",
  "Latin: Reggaeton Club", "Latin: Cumbia Sonidera", "Latin: Soca Road March",
  "Afro & world: Amapiano Log Drum", "Afro & world: Afro House Sunset", "Tribal: Tribal Ritual",
  "Tribal: Taiko Thunder", "Tribal: Jungle Fire", "Euclid & glitch: Euclid Garden",
  "Euclid & glitch: Kalimba Market", "Euclid & glitch: Metal Workshop",
  "Euclid & glitch: Glitch Insects",
];

const programs = factoryPrograms();
const DEFAULTS = PARAMS.map((param) => param.default);
const byName = (name) => FACTORY_PRESETS.find((preset) => preset.name === name);
const valueOf = (values, key) => values[PARAM_INDEX[key]];
// Engine values differing from the defaults, by key.
function changes(values) {
  const changed = {};
  PARAMS.forEach((param, i) => {
    if (Math.fround(values[i]) !== Math.fround(param.default)) changed[param.key] = values[i];
  });
  return changed;
}

test("the list holds the 73 programs in order, named category label, colon, name", () => {
  assert.deepEqual(programs.map((program) => program.name), PROGRAM_NAMES);
  assert.deepEqual(CATEGORIES.map((category) => category.key),
    ["latin", "afro", "electronic", "techno", "industrial", "trance", "hiphop", "tribal", "euclid"]);
});

test("every patch entry is a parameter key", () => {
  for (const preset of FACTORY_PRESETS) {
    for (const key of Object.keys(preset.patch)) {
      assert.ok(Object.hasOwn(PARAM_INDEX, key), `${preset.name}: unknown key ${key}`);
    }
  }
});

test("every value lies in its parameter's range; list values are their list's values", () => {
  for (const { name, values } of programs) {
    assert.equal(values.length, 226);
    PARAMS.forEach((param, i) => {
      const value = values[i];
      const where = `${name}: ${param.key} = ${value}`;
      assert.ok(Number.isFinite(value), where);
      if (param.kind === "list") {
        assert.ok(param.list.some((entry) => entry.value === value), `${where} is not in its list`);
      } else {
        assert.ok(value >= param.min && value <= param.max, `${where} is outside ${param.min} … ${param.max}`);
        if (param.kind === "integer") assert.ok(Number.isInteger(value), `${where} is not whole`);
      }
    });
  }
});

test("modulation targets name parameters the matrix can move", () => {
  for (const preset of FACTORY_PRESETS) {
    for (let slot = 1; slot <= 8; slot += 1) {
      const target = preset.patch[`m${slot}Dst`];
      if (target === undefined) continue;
      assert.equal(typeof target, "string", `${preset.name} slot ${slot}`);
      assert.ok(PARAMS[PARAM_INDEX[target]].mod, `${preset.name} slot ${slot}: ${target}`);
      assert.ok(preset.patch[`m${slot}Src`] > 0, `${preset.name} slot ${slot} has no source`);
    }
  }
});

// The rows whose every value is fixed, written out as engine values.
const TELLING = {
  "Init": { k3Decay: 0.05, k3Choke: 1, k4Decay: 0.35, k4Choke: 1 },
  "Havana Nights": {
    k2Model: 3, k3Model: 12, k4Model: 4, k5Model: 3, k6Model: 7, k7Model: 3, k8Model: 8,
    k1Tune: -2, k1Decay: 0.35, k1Level: 0.7, k2Pan: -0.2, k3Level: 0.6, k3Pan: 0.3,
    k4Tune: 2, k4Pan: 0.35, k5Tune: -5, k5Decay: 0.5, k5Pan: -0.35, k6Tune: 2, k6Color: 0.4,
    k6Pan: 0.15, k7Tune: 3, k7Pan: 0.2, k8Color: 0.3, k8Level: 0.6, k8Pan: -0.1,
    groove: 0, density: 0.65, complexity: 0.3, swing: 0.06,
    m1Src: 4, m1Dst: 14, m1Min: -0.008, m1Max: 0.008,
    m2Src: 4, m2Dst: 74, m2Min: -0.008, m2Max: 0.008, rvSize: 0.35,
  },
  "Schranz Hammer": {
    density: 0.8, glue: 0.7, drDrive: 0.7, drMode: 1, rvSize: 0.35,
    k1Tune: -5, k1Decay: 0.28, k1Snap: 1, k1Bend: 0.55, k1Noise: 0.4, k1Level: 0.95,
    k2Decay: 0.12, k2Noise: 0.95, k2Tone: 0.75, k2Snap: 0.9, k2Level: 0.5,
    k3Decay: 0.03, k3Tone: 0.9, k3Level: 0.42, k3Choke: 1,
    k4Decay: 0.14, k4Tone: 0.85, k4Level: 0.5, k4Choke: 1,
    k5Color: 0.15, k5Level: 0.5,
    k6Model: 8, k6Color: 0.05, k6Tune: -7, k6Decay: 0.2, k6Level: 0.42,
    k7Tune: 3, k7Decay: 0.1, k7Noise: 0.6, k7Level: 0.45,
    r1Mode: 3, r1Steps: 4369, r2Mode: 3, r2Steps: 36880, r2Accent: 0.8,
    r3Mode: 3, r3Steps: 48059, r3Accent: 0.9, r4Mode: 3, r4Steps: 17476,
    r5Mode: 3, r5Steps: 16448, r6Mode: 3, r6Steps: 27242,
    r7Mode: 3, r7Steps: 30583, r7Accent: 0.85, r8Mode: 0,
  },
  "Glitch Insects": {
    complexity: 0.6, swing: 0, rvSize: 0.3,
    k1Tune: 5, k1Decay: 0.15, k1Snap: 0.9, k2Model: 14, k2Tune: 10,
    k3Decay: 0.03, k3Tone: 0.9, k3Level: 0.45, k4Model: 4, k4Tune: 14, k4Decay: 0.08,
    k5Color: 0, k5Level: 0.4, k6Model: 7, k6Tune: 12, k6Decay: 0.05,
    k7Model: 17, k7Tune: 5, k7Decay: 0.15, k7Level: 0.35,
    k8Model: 9, k8Tune: 19, k8Decay: 0.2, k8Level: 0.35,
    r1Mode: 3, r1Steps: 5265, r2Mode: 3, r2Steps: 50500, r2Ratchet: 0.4,
    r3Mode: 2, r3Hits: 13, r3Ratchet: 0.5, r4Mode: 2, r4Hits: 5, r4Rotate: 3, r4Ratchet: 0.3,
    r5Mode: 3, r5Steps: 36880, r6Mode: 2, r6Hits: 7, r6Rotate: 2, r6Ratchet: 0.6,
    r7Mode: 2, r7Hits: 3, r7Rotate: 1, r8Mode: 2, r8Hits: 2, r8Rotate: 11, r8Chance: 0.6,
    m1Src: 2, m1Dst: 62, m1Min: -0.15, m1Max: 0.15, m2Src: 2, m2Dst: 86, m2Min: -0.1, m2Max: 0.2,
  },
};

for (const [name, expected] of Object.entries(TELLING)) {
  test(`"${name}" gives exactly its fixed values over the defaults`, () => {
    const values = programValues(byName(name));
    const want = [...DEFAULTS];
    for (const [key, value] of Object.entries(expected)) want[PARAM_INDEX[key]] = value;
    PARAMS.forEach((param, i) => {
      assert.equal(Math.fround(values[i]), Math.fround(want[i]), `${name}: ${param.key}`);
    });
  });
}

test("loading Init changes exactly the two hats' decays and choke groups", () => {
  assert.deepEqual(Object.keys(changes(programs[0].values)).sort(), ["k3Choke", "k3Decay", "k4Choke", "k4Decay"]);
  assert.deepEqual(patchToValues({}), DEFAULTS);
});

test("every other program is designed in depth, and no two are near-copies", () => {
  const counts = programs.map(({ values }) => Object.keys(changes(values)).length);
  counts.slice(1).forEach((count, i) => {
    assert.ok(count >= 30 && count <= 90, `${programs[i + 1].name} sets ${count} values`);
  });
  for (let a = 0; a < programs.length; a += 1) {
    for (let b = a + 1; b < programs.length; b += 1) {
      const differ = programs[a].values.filter((v, i) => Math.abs(v - programs[b].values[i]) > 1e-6).length;
      assert.ok(differ >= 25, `${programs[a].name} and ${programs[b].name} differ in ${differ} values`);
    }
  }
});

test("pads sounding a hi-hat pair share a choke group", () => {
  for (const { name, values } of programs) {
    const hats = [1, 2, 3, 4, 5, 6, 7, 8].filter((pad) => MODEL_LABELS[valueOf(values, `k${pad}Model`)] === "Hi-hat");
    if (hats.length < 2) continue;
    const groups = hats.map((pad) => valueOf(values, `k${pad}Choke`)).filter((group) => group > 0);
    assert.ok(groups.length >= 2 && new Set(groups).size < groups.length, `${name}: hats on pads ${hats} never choke`);
  }
});

// A category's style: the grooves of its family in the editor, and the
// neighbours its presets borrow from.
const BORROWED = {
  latin: ["Dembow", "Soca"],
  techno: ["Funk"],
  industrial: ["Techno", "Hard techno", "Electro", "Tribal toms"],
};

test("groove lanes play grooves of the preset's style", () => {
  for (const preset of FACTORY_PRESETS) {
    const values = programValues(preset);
    const grooveLanes = [1, 2, 3, 4, 5, 6, 7, 8].filter((lane) => valueOf(values, `r${lane}Mode`) === 1);
    if (grooveLanes.length === 0 || preset.name === "Init") continue;
    const groove = valueOf(values, "groove");
    const allowed = [...familyOf(preset.category), ...(BORROWED[preset.category] ?? []).map((label) => GROOVE_LABELS.indexOf(label))];
    assert.ok(allowed.includes(groove), `${preset.name} plays ${GROOVE_LABELS[groove]}`);
  }
});

test("the Euclid & glitch presets lay out most lanes by count or by steps", () => {
  for (const preset of FACTORY_PRESETS.filter((entry) => entry.category === "euclid")) {
    const values = programValues(preset);
    const laidOut = [1, 2, 3, 4, 5, 6, 7, 8].filter((lane) => [2, 3].includes(valueOf(values, `r${lane}Mode`)));
    assert.ok(laidOut.length >= 6, `${preset.name}: ${laidOut.length} lanes`);
  }
});

test("the step texts, lane modes and list values the data uses exist", () => {
  const laneModes = new Set(LISTS.laneRhythm.map((entry) => entry.value));
  for (const { name, values } of programs) {
    for (let lane = 1; lane <= 8; lane += 1) {
      assert.ok(laneModes.has(valueOf(values, `r${lane}Mode`)), `${name} lane ${lane}`);
    }
  }
});
