// Every golden pattern file read back by an independent MIDI parser: the
// header, the meta events, the notes of the hits, and the end of the track.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { parseMidi } from "midi-file";

const here = new URL(".", import.meta.url);
const { cases } = JSON.parse(readFileSync(new URL("cases.json", here), "utf8"));
const SLOT_NOTES = [36, 38, 42, 46, 39, 37, 45, 49];
const f32 = Math.fround;

for (const golden of cases) {
  test(`${golden.file} reads back as the pattern it holds`, () => {
    const midi = parseMidi(readFileSync(new URL(golden.file, here)));
    assert.equal(midi.header.format, 0);
    assert.equal(midi.header.numTracks, 1);
    assert.equal(midi.header.ticksPerBeat, 480);
    const [track] = midi.tracks;

    let tick = 0;
    const events = track.map((event) => ({ ...event, tick: (tick += event.deltaTime) }));
    const name = events.find((e) => e.type === "trackName");
    assert.equal(Buffer.from(name.text, "latin1").toString("utf8"), golden.trackName);
    const tempo = events.find((e) => e.type === "setTempo");
    assert.equal(tempo.microsecondsPerBeat, Math.round(60000000 / golden.bpm));
    const meter = events.find((e) => e.type === "timeSignature");
    assert.deepEqual([meter.numerator, meter.denominator], [4, 4]);

    const end = Math.round(480 * golden.stepBeats * golden.steps * golden.bars);
    const last = events.at(-1);
    assert.equal(last.type, "endOfTrack");
    assert.equal(last.tick, end);

    // One note-on per hit with a pad slot, on channel 10, at its tick (held inside the pattern).
    const expected = golden.hits
      .filter(([, slot]) => slot >= 0 && slot < 8)
      .map(([time, slot, velocity]) => ({
        tick: Math.min(Math.round(f32(f32(time * 480) * f32(golden.stepBeats))), end),
        note: SLOT_NOTES[Math.trunc(slot)],
        velocity: Math.min(127, Math.max(1, Math.round(f32(velocity * 127)))),
      }))
      .sort((a, b) => a.tick - b.tick || a.note - b.note);
    const ons = events
      .filter((e) => e.type === "noteOn")
      .map((e) => ({ tick: e.tick, note: e.noteNumber, velocity: e.velocity, channel: e.channel }));
    assert.ok(ons.every((e) => e.channel === 9));
    assert.deepEqual(
      ons.map(({ tick, note, velocity }) => ({ tick, note, velocity }))
        .sort((a, b) => a.tick - b.tick || a.note - b.note),
      expected,
    );

    // Every note lasts half a step unless the pattern's end cuts it.
    const length = Math.trunc(Math.max(240 * golden.stepBeats, 1));
    const offs = events.filter((e) => e.type === "noteOff");
    assert.equal(offs.length, ons.length);
    for (const off of offs) assert.equal(off.velocity, 64);
    const offTicks = offs.map((e) => e.tick).sort((a, b) => a - b);
    const wanted = expected.map((e) => Math.min(e.tick + length, end)).sort((a, b) => a - b);
    assert.deepEqual(offTicks, wanted);
  });
}
