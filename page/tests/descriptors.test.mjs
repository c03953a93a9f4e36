import { test } from "node:test";
import assert from "node:assert/strict";
import { LISTS, PARAMS } from "../../app/synths/kelo/params.mjs";
import { accessibleName, createDefinition, macroSource, paramTitle, SOURCES } from "../src/descriptors.mjs";

const definition = createDefinition();

test("every descriptor agrees with the engine's parameter list, in engine order", () => {
  assert.equal(definition.params.length, 226);
  PARAMS.forEach((param, t) => {
    const d = definition.params[t];
    const where = `${t} ${param.key}`;
    assert.equal(d.key, param.key, where);
    assert.equal(d.label, param.label, where);
    assert.equal(definition.index[param.key], t, where);
    assert.equal(definition.param(param.key), d, where);
    if (param.target) {
      assert.equal(d.target, true, where);
      assert.equal(d.value, "", where);
      assert.equal(d.mod, false, where);
      return;
    }
    assert.equal(d.value, param.default, where);
    assert.equal(d.section ?? "", param.section, where);
    assert.equal(d.mod, param.mod, where);
    if (param.kind === "list") {
      assert.deepEqual(d.options, param.list.map((entry) => [entry.value, entry.label]), where);
      assert.equal(d.unit, undefined, where);
    } else {
      assert.equal(d.options, undefined, where);
      assert.equal(d.min, param.min, where);
      assert.equal(d.max, param.max, where);
      assert.equal(d.unit, param.pageUnit, where);
      assert.equal(Boolean(d.log), param.log, where);
      assert.equal(d.step ?? 0, param.step, where);
    }
  });
});

test("the definition's targets are the 119 modulatable numbers, pad 1 Tune first", () => {
  assert.equal(definition.targets.length, 119);
  assert.equal(definition.targets[0].key, "k1Tune");
  assert.deepEqual(
    definition.targets.map((param) => param.key),
    PARAMS.filter((param) => param.mod).map((param) => param.key),
  );
  // The host's target list is "none" and these, in the same order.
  assert.deepEqual(
    LISTS.modTarget.slice(1).map((entry) => PARAMS[entry.value - 1].key),
    definition.targets.map((param) => param.key),
  );
  assert.equal(definition.slotCount, 8);
  assert.equal(definition.param("noSuchKey"), undefined);
  assert.equal(definition.param("constructor"), undefined);
});

test("rows of the descriptor table read as the page shows them", () => {
  const rows = [
    // key, label, unit, default, extra fields
    ["k1Model", "Sound", undefined, 0, { options: 19 }],
    ["k7Model", "Sound", undefined, 2, {}],
    ["k8Model", "Sound", undefined, 11, {}],
    ["k3Decay", "Decay", "s", 0.4, { log: true, section: "Pad 3", min: 0.02, max: 4 }],
    ["k2Bend", "Bend", "", 0.2, { min: -1, max: 1 }],
    ["k5Send", "Reverb", "%", 0.1, {}],
    ["r3Hits", "Hits", "", 4, { step: 1, mod: false, section: "Lane 3" }],
    ["r3Ratchet", "Rolls", "%", 0, { mod: true }],
    ["r6Steps", "Steps 6", "", 0, { step: 1, mod: false, section: undefined }],
    ["complexity", "Variation", "%", 0.25, { section: "Rhythm" }],
    ["length", "Steps", "", 16, { step: 1, mod: false }],
    ["seed", "Seed", "", 1, { step: 1 }],
    ["l2Rate", "Rate", "Hz", 4, { log: true, section: "LFO 2" }],
    ["l1Bars", "Bars", "bars", 8, { log: true, mod: false }],
    ["macro3", "Macro 3", "%", 0, { mod: false }],
    ["m4Min", "Min 4", "", 0, { min: -1, max: 1, mod: false }],
    ["m8Via", "Via 8", undefined, 0, { options: 12 }],
    ["eqLow", "Low", "dB", 0, { step: 0.5, section: "FX" }],
    ["rvLevel", "Reverb level", "%", 0.8, {}],
    ["volume", "Volume", "%", 0.6, { section: "Master" }],
  ];
  for (const [key, label, unit, value, extra] of rows) {
    const d = definition.param(key);
    assert.equal(d.label, label, key);
    assert.equal(d.unit, unit, key);
    assert.equal(d.value, value, key);
    for (const [field, wanted] of Object.entries(extra)) {
      const actual = field === "options" ? d.options.length : d[field];
      assert.equal(actual, wanted, `${key}.${field}`);
    }
  }
  assert.deepEqual(definition.param("rate").options, [[7, "1/16"], [9, "1/8 T"], [6, "1/8"], [10, "1/8 ."], [5, "1/4"]]);
  assert.deepEqual(definition.param("drMode").options.map(([, text]) => text), ["Soft", "Hard", "Tube", "Fold", "Bit crush"]);
  assert.equal(definition.param("drMode").value, 2);
  assert.deepEqual(definition.param("l1Sync").options.slice(0, 3), [[0, "free (Hz)"], [13, "own length (bars)"], [12, "16 bars"]]);
  assert.deepEqual(definition.param("m1Dst"), { key: "m1Dst", label: "Target 1", value: "", target: true, mod: false });
});

test("the twelve sources carry their labels, colours, bipolar flags and keys", () => {
  assert.deepEqual(
    SOURCES.map((s) => [s.index, s.key, s.label, s.bipolar, s.color]),
    [
      [0, "NONE", "—", false, "#999"],
      [1, "LFO1", "LFO 1", true, "#ffb340"],
      [2, "LFO2", "LFO 2", true, "#ff7a59"],
      [3, "VELOCITY", "Velocity", false, "#3ad1ff"],
      [4, "RANDOM", "Random", true, "#7c8cff"],
      [5, "STEP", "Step", false, "#ff5fa2"],
      [6, "MODWHEEL", "Mod wheel", false, "#5be37a"],
      [7, "AFTERTOUCH", "Aftertouch", false, "#e6d55a"],
      [8, "MACRO1", "Macro 1", false, "#c58bff"],
      [9, "MACRO2", "Macro 2", false, "#40e0c0"],
      [10, "MACRO3", "Macro 3", false, "#ffd166"],
      [11, "MACRO4", "Macro 4", false, "#ff9f1c"],
    ],
  );
  assert.equal(macroSource("macro3").label, "Macro 3");
});

test("titles join section and label, writing a repeated leading word and number once", () => {
  const cases = [
    ["l1Rate", "LFO 1 Rate"],
    ["k3Decay", "Pad 3 Decay"],
    ["r2Chance", "Lane 2 Chance"],
    ["macro1", "Macro 1"],
    ["m2Min", "Min 2"],
    ["volume", "Master Volume"],
  ];
  for (const [key, title] of cases) assert.equal(paramTitle(definition.param(key)), title, key);
  assert.equal(paramTitle({ section: "LFO 1", label: "LFO 1 Rate" }), "LFO 1 Rate");
});

test("controls without a section are announced with the pad, lane or LFO of their key", () => {
  const cases = [
    ["k3Model", "Pad 3 Sound"], ["k8Choke", "Pad 8 Choke"], ["r2Mode", "Lane 2 Rhythm"],
    ["l2Sync", "LFO 2 Sync"], ["groove", "Groove"], ["m3Src", "Source 3"], ["drMode", "FX Mode"],
    ["k1Tune", "Pad 1 Tune"],
  ];
  for (const [key, name] of cases) assert.equal(accessibleName(definition.param(key)), name, key);
});
