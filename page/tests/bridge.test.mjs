import { test } from "node:test";
import assert from "node:assert/strict";
import { createBridge } from "../src/bridge.mjs";
import { createDefinition, defaultPatch } from "../src/descriptors.mjs";
import { createParameterSender } from "../src/gesture.mjs";
import { engineToHost, hostToPatch, hostValues } from "../src/host-values.mjs";
import { manualClock, recordingGlue } from "./clock.mjs";

const definition = createDefinition();

function setUp() {
  const clock = manualClock();
  const glue = recordingGlue(clock);
  const track = { output: { patch: defaultPatch(definition), edited: false } };
  const rhythm = { playing: false, lastToggle: -Infinity, stops: 0, stopped() { this.playing = false; this.stops++; } };
  let redraws = 0;
  // The track is on no preset: the preset's patch is the defaults.
  const preset = { patch: defaultPatch(definition) };
  const bridge = createBridge({
    definition, glue, clock, track: () => track, redraw: () => redraws++, rhythm, presetPatch: () => preset.patch,
  });
  return { clock, glue, track, rhythm, bridge, preset, redraws: () => redraws };
}
const summary = (calls) => calls.map((call) => `${call.name} ${call.args.join(" ")} @${call.time}`);

test("a drag is one gesture: one begin, its values, one end 350 ms after the last value", () => {
  const clock = manualClock();
  const glue = recordingGlue(clock);
  const sender = createParameterSender(glue, clock);
  // 2 s of values every 20 ms.
  for (let time = 0; time <= 2000; time += 20) {
    sender.send(14, time / 2000);
    clock.advance(20);
  }
  clock.advance(1000);
  const begins = glue.calls.filter((call) => call.name === "editParameter" && call.args[1] === true);
  const ends = glue.calls.filter((call) => call.name === "editParameter" && call.args[1] === false);
  const values = glue.calls.filter((call) => call.name === "setParameterValue");
  assert.equal(begins.length, 1);
  assert.equal(begins[0].time, 0);
  assert.equal(glue.calls[0], begins[0]);
  assert.equal(values.length, 101);
  assert.equal(ends.length, 1);
  assert.equal(ends[0].time, 2000 + 350);
  assert.equal(glue.calls.at(-1), ends[0]);
  // A later value opens a new gesture; other indices have their own.
  sender.send(14, 0.2);
  sender.send(15, 0.3);
  clock.advance(400);
  assert.deepEqual(summary(glue.calls.slice(-6)), [
    "editParameter 14 true @3020", "setParameterValue 14 0.2 @3020",
    "editParameter 15 true @3020", "setParameterValue 15 0.3 @3020",
    "editParameter 14 false @3370", "editParameter 15 false @3370",
  ]);
});

test("a preset differing only in the step rate sends one value: its list position at 163", () => {
  const { glue, bridge } = setUp();
  bridge.sendPatch({ ...defaultPatch(definition), rate: 6 });
  const values = glue.calls.filter((call) => call.name === "setParameterValue");
  assert.deepEqual(values.map((call) => call.args), [[163, 2]]);
  // Sending the same patch again changes nothing.
  bridge.sendPatch({ ...defaultPatch(definition), rate: 6 });
  assert.equal(glue.calls.filter((call) => call.name === "setParameterValue").length, 1);
});

test("host values: numbers as they are, options and targets as list positions", () => {
  const patch = {
    k1Tune: 7.5, fill: 8, rate: 10, l1Sync: 13, m1Dst: "k1Tune", m2Dst: "volume", m3Dst: "k1Model",
    m4Dst: "nope", playMode: true, k2Model: 18, k3Model: 3.00005, phrase: 3,
  };
  const values = hostValues(definition, patch);
  const at = (key) => values[definition.index[key]];
  assert.equal(at("k1Tune"), 7.5);
  assert.equal(at("fill"), 3);
  assert.equal(at("rate"), 3);
  assert.equal(at("l1Sync"), 1);
  assert.equal(at("m1Dst"), 1);
  assert.equal(at("m2Dst"), 119);
  assert.equal(at("m3Dst"), 0, "a parameter that is no target");
  assert.equal(at("m4Dst"), 0, "an unknown key");
  assert.equal(at("playMode"), 1);
  assert.equal(at("k2Model"), 18);
  assert.equal(at("k3Model"), 3, "within 0.0001 of an option");
  assert.equal(at("phrase"), 0, "a value not in the list");
  assert.equal(at("k1Decay"), 0.4, "defaults for missing keys");
  // Back: rounded, clamped to the list, the list's value.
  const param = (key) => definition.param(key);
  assert.equal(hostToPatch(definition, param("rate"), 2.4), 6);
  assert.equal(hostToPatch(definition, param("rate"), 99), 5);
  assert.equal(hostToPatch(definition, param("rate"), -3), 7);
  assert.equal(hostToPatch(definition, param("m1Dst"), 1), "k1Tune");
  assert.equal(hostToPatch(definition, param("m1Dst"), 0), "");
  assert.equal(hostToPatch(definition, param("m1Dst"), 500), "volume");
  assert.equal(hostToPatch(definition, param("k1Tune"), -3.25), -3.25);
  assert.equal(engineToHost(definition, param("m1Dst"), 0), 0);
});

test("a host report within 0.7 s of the page's own send is its echo and ignored", () => {
  const { clock, glue, track, bridge, redraws } = setUp();
  const index = 5 + definition.index.k1Tune;
  track.output.patch.k1Tune = 5;
  bridge.sendPatch(track.output.patch);
  assert.equal(glue.calls.filter((call) => call.name === "setParameterValue").length, 1);
  clock.advance(500);
  bridge.parameterChanged(index, 3);
  assert.equal(track.output.patch.k1Tune, 5);
  assert.equal(track.output.edited, false);
  assert.equal(redraws(), 0);
  clock.advance(300);
  bridge.parameterChanged(index, 3);
  assert.equal(track.output.patch.k1Tune, 3);
  assert.equal(track.output.edited, true);
  assert.equal(redraws(), 1);
  // The same value again is no change.
  bridge.parameterChanged(index, 3.0000001);
  assert.equal(redraws(), 1);
});

test("host reports decode options and targets into the patch; unknown indices are ignored", () => {
  const { track, bridge, redraws } = setUp();
  bridge.parameterChanged(5 + definition.index.rate, 2);
  bridge.parameterChanged(5 + definition.index.m3Dst, 2);
  bridge.parameterChanged(5 + definition.index.k4Model, 18.4);
  assert.equal(track.output.patch.rate, 6);
  assert.equal(track.output.patch.m3Dst, "k1Decay");
  assert.equal(track.output.patch.k4Model, 18);
  assert.equal(redraws(), 3);
  bridge.parameterChanged(5 + 226, 1);
  bridge.parameterChanged("abc", 1);
  bridge.parameterChanged(7, Number.NaN);
  assert.equal(redraws(), 3);
  // The decoded values are last-known: sending the patch sends nothing.
  const sent = [];
  const again = setUp();
  again.bridge.parameterChanged(5 + definition.index.rate, 2);
  again.bridge.sendPatch(again.track.output.patch);
  again.glue.calls.forEach((call) => call.name === "setParameterValue" && sent.push(call));
  assert.deepEqual(sent, []);
});

test("host-side parameters: stored, the trigger remembered, a stopped rhythm noticed", () => {
  const { clock, bridge, rhythm, redraws, glue } = setUp();
  assert.deepEqual([0, 1, 2, 3, 4].map(bridge.hostParam), [0, 0, 2, 0, 0]);
  bridge.parameterChanged(0, 1);
  bridge.parameterChanged(1, 5);
  bridge.parameterChanged(2, 2);
  assert.deepEqual([0, 1, 2].map(bridge.hostParam), [1, 5, 2]);
  assert.equal(redraws(), 2, "only changed values redraw");
  bridge.parameterChanged(3, 0.9);
  assert.equal(bridge.trigger(), 1);
  // The plug-in reports the rhythm stopped: counted only 800 ms after Play.
  clock.advance(10000);
  rhythm.playing = true;
  rhythm.lastToggle = clock.now();
  clock.advance(500);
  bridge.parameterChanged(4, 0);
  assert.equal(rhythm.playing, true);
  clock.advance(400);
  bridge.parameterChanged(4, 0);
  assert.equal(rhythm.playing, false);
  assert.equal(rhythm.stops, 1);
  // The page's own change of a host-side parameter goes out in a gesture.
  bridge.sendHost(0, 0);
  assert.deepEqual(glue.calls.slice(-2).map((call) => [call.name, ...call.args]), [
    ["editParameter", 0, true], ["setParameterValue", 0, 0],
  ]);
});

test("host values outside a parameter's range are held to it; values that are not numbers are dropped", () => {
  const cases = [
    // key, host value, patch value afterwards (undefined: unchanged)
    ["k1Decay", Infinity, undefined],
    ["k1Decay", -Infinity, undefined],
    ["k1Decay", Number.NaN, undefined],
    ["k1Decay", 1e300, definition.param("k1Decay").max],
    ["k1Decay", -50, definition.param("k1Decay").min],
    ["volume", 7, definition.param("volume").max],
    ["rate", 50, definition.param("rate").options.at(-1)[0]],
    ["rate", -3, definition.param("rate").options[0][0]],
    ["m3Dst", 1e9, definition.targets.at(-1).key],
  ];
  for (const [key, value, expected] of cases) {
    const { glue, track, bridge } = setUp();
    const before = track.output.patch[key];
    bridge.parameterChanged(5 + definition.index[key], value);
    assert.equal(track.output.patch[key], expected === undefined ? before : expected, `${key} ${value}`);
    // An edit of another knob sends that knob alone: the held value is what
    // the page knows the host to have.
    track.output.patch.k2Tune = 3;
    bridge.sendPatch(track.output.patch);
    const sent = glue.calls.filter((call) => call.name === "setParameterValue").map((call) => call.args[0]);
    assert.deepEqual(sent, [5 + definition.index.k2Tune], `${key} ${value}`);
  }
});

test("host values mark the sound edited only where they differ from the current preset's", () => {
  const { track, bridge, preset } = setUp();
  // The track is on a preset with its own Tune, rate and modulation target.
  preset.patch = { ...defaultPatch(definition), k1Tune: 7, rate: 6, m1Dst: "k2Decay" };
  const send = (key) => bridge.parameterChanged(5 + definition.index[key], hostValues(definition, preset.patch)[definition.index[key]]);
  // A project opening on it sends the preset's own values, all of them.
  for (const param of definition.params) send(param.key);
  assert.equal(track.output.patch.k1Tune, 7);
  assert.equal(track.output.patch.m1Dst, "k2Decay");
  assert.equal(track.output.edited, false);
  // A value the preset does not have.
  bridge.parameterChanged(5 + definition.index.k1Tune, 6.5);
  assert.equal(track.output.edited, true);
  // Back to the preset's value, the sound stays edited until a preset is loaded.
  send("k1Tune");
  assert.equal(track.output.edited, true);
});
