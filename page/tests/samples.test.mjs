import { test } from "node:test";
import assert from "node:assert/strict";
import { bytesToBase64, textToBase64 } from "../src/base64.mjs";
import { frameBytes, padFrames, sampleId, sampleName } from "../src/sample-data.mjs";
import { createSamples } from "../src/samples.mjs";

const ramp = (length, step = 1) => Float32Array.from({ length }, (_, i) => i * step);

test("frame counts: the last decoded sample never starts a frame, and at most 3 s are kept", () => {
  const cases = [
    // [decoded length, decoded rate, frames]
    [0, 48000, 0],
    [1, 48000, 0],
    [2, 48000, 1],
    [24000, 48000, 23999],
    [144001, 48000, 144000],
    [145920, 48000, 144000],
    [480000, 48000, 144000],
    [7, 96000, 3],
    [4, 24000, 6],
    [44101, 44100, 48000],
  ];
  for (const [length, rate, frames] of cases) {
    assert.equal(padFrames([new Float32Array(length)], rate).length, frames, `${length} samples at ${rate} Hz`);
  }
});

test("frames interpolate linearly between decoded samples and average the channels", () => {
  // At 48000 Hz each frame is its sample, bit for bit.
  const noise = Float32Array.from({ length: 1000 }, (_, i) => Math.sin(i * 12.9898) * 0.7);
  assert.deepEqual(padFrames([noise], 48000), noise.subarray(0, 999));
  // Stereo: the average of both channels.
  assert.deepEqual(Array.from(padFrames([ramp(4), ramp(4, 3)], 48000)), [0, 2, 4]);
  // Half the rate: every other frame lies halfway between two samples.
  assert.deepEqual(Array.from(padFrames([Float32Array.of(0, 1, 4, 9)], 24000)), [0, 0.5, 1, 2.5, 4, 6.5]);
  // Twice the rate: every other sample.
  assert.deepEqual(Array.from(padFrames([ramp(9)], 96000)), [0, 2, 4, 6]);
  // 44.1 kHz: a ramp stays a ramp, frame i at position i × 44100 / 48000.
  const frames = padFrames([ramp(44101)], 44100);
  for (const i of [0, 1, 7, 24000, 47999]) assert.ok(Math.abs(frames[i] - (i * 44100) / 48000) < 0.004, `frame ${i}`);
});

test("frame bytes are little-endian floats; their Base64 sizes", () => {
  assert.deepEqual(Array.from(frameBytes(Float32Array.of(1, -2))), [0, 0, 0x80, 0x3f, 0, 0, 0, 0xc0]);
  const sizes = [
    // [decoded samples at 48 kHz, bytes, Base64 characters]
    [24000, 95996, 127996],
    [480000, 576000, 768000],
  ];
  for (const [length, bytes, characters] of sizes) {
    const data = frameBytes(padFrames([new Float32Array(length)], 48000));
    assert.equal(data.length, bytes);
    assert.equal(bytesToBase64(data).length, characters);
  }
});

test("ids: pad-, the time in base 36, five base-36 characters", () => {
  assert.equal(sampleId(0, 0), "pad-0-00000");
  assert.equal(sampleId(1700000000000, 0.999999999), "pad-loyw3v28-zzzzz");
  assert.match(sampleId(), /^pad-[0-9a-z]+-[0-9a-z]{5}$/);
  assert.notEqual(sampleId(5, 0.1), sampleId(5, 0.2));
});

test("names: the file's name without its last extension, or Sample", () => {
  const cases = [
    ["kick.wav", "kick"],
    ["my.loop.flac", "my.loop"],
    ["no extension", "no extension"],
    ["Überbass 🥁.aiff", "Überbass 🥁"],
    [".wav", "Sample"],
    ["", "Sample"],
  ];
  for (const [file, name] of cases) assert.equal(sampleName(file), name, file);
});

test("synchronising: a recording missing from the cache waits; one on two pads goes to each", () => {
  const sent = [];
  const track = { output: { patch: { padSamples: {} } } };
  const samples = createSamples({ send: (text) => sent.push(text), track: () => track, redraw() {}, notify() {} });
  const deliver = (n, id, name, parts) => {
    samples.handlers.windowPadHead(textToBase64(`${n}|${id}|${textToBase64(name)}`));
    for (const part of parts) samples.handlers.windowPadPart(part);
    samples.handlers.windowPadDone(textToBase64(String(n)));
  };
  // A user preset names a recording the page has no data for: nothing goes.
  track.output.patch.padSamples = { 4: { id: "pad-x-00001", name: "Bell" } };
  samples.sync(track);
  assert.deepEqual(sent, []);
  // Once the plug-in delivers it (for pad 1), pad 4 can have it too.
  deliver(1, "pad-x-00001", "Bell", ["AAAA", "gD8="]);
  assert.deepEqual(sent, []);
  assert.deepEqual(track.output.patch.padSamples[1], { id: "pad-x-00001", name: "Bell" });
  samples.sync(track);
  assert.deepEqual(sent, [
    `plugin padbegin 4|pad-x-00001|${textToBase64("Bell")}`,
    "plugin padpart AAAAgD8=",
    "plugin padend",
  ]);
  sent.length = 0;
  samples.sync(track);
  assert.deepEqual(sent, [], "nothing new, nothing sent");
  delete track.output.patch.padSamples[1];
  delete track.output.patch.padSamples[4];
  samples.sync(track);
  assert.deepEqual(sent, ["plugin padclear 1", "plugin padclear 4"]);
});
