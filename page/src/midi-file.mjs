// The MIDI file a Write MIDI drag carries: format 0, one track, 480 ticks per
// quarter note, the pattern's hits as drum notes on channel 10. The bytes are
// the plug-in's own pattern writer's: its tick arithmetic is in 32-bit floats,
// so every product here is rounded to a float as it is made.
import { SLOT_NOTES } from "../../app/synths/kelo/params.mjs";

export const TICKS_PER_QUARTER = 480;
export const PAGE_BPM = 120;
const NOTE_ON = 0x99;
const NOTE_OFF = 0x89;
const RELEASE_VELOCITY = 64;
const f32 = Math.fround;

// Halves away from zero, as the native writer rounds.
const roundHalfAway = (x) => Math.sign(x) * Math.round(Math.abs(x));

function variableLength(out, value) {
  const groups = [value & 0x7f];
  while ((value >>>= 7) !== 0) groups.unshift((value & 0x7f) | 0x80);
  out.push(...groups);
}

function bigEndian(out, value, bytes) {
  for (let shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push((value >>> shift) & 0xff);
}

const ascii = (text) => [...text].map((c) => c.charCodeAt(0));

// Note-ons and note-offs by tick; at the same tick a note ends before the
// next begins, otherwise the hits keep their order.
function noteEvents(hits, stepBeats) {
  const length = Math.trunc(Math.max(f32(240 * stepBeats), 1));
  const events = [];
  for (const { step, slot, velocity } of hits) {
    if (!(slot >= 0 && slot < 8)) continue;
    const note = SLOT_NOTES[Math.trunc(slot)];
    const tick = roundHalfAway(f32(f32(step * TICKS_PER_QUARTER) * stepBeats));
    const strength = Math.min(127, Math.max(1, roundHalfAway(f32(velocity * 127))));
    events.push({ tick, on: 1, note, velocity: strength }, { tick: tick + length, on: 0, note, velocity: RELEASE_VELOCITY });
  }
  // Array sort is stable.
  return events.sort((a, b) => a.tick - b.tick || a.on - b.on);
}

// `pattern`: { hits: [{ step, slot, velocity }], steps, stepBeats }.
export function patternMidiFile(pattern, bars, trackName, bpm = PAGE_BPM) {
  const stepBeats = f32(pattern.stepBeats);
  const end = roundHalfAway(f32(f32(TICKS_PER_QUARTER * stepBeats) * f32(pattern.steps * bars)));
  const track = [0x00, 0xff, 0x03];
  const name = new TextEncoder().encode(trackName);
  variableLength(track, name.length);
  track.push(...name);
  const micros = bpm > 0 ? Math.round(60000000 / bpm) : 500000;
  track.push(0x00, 0xff, 0x51, 0x03);
  bigEndian(track, Math.min(Math.max(micros, 1), 0xffffff), 3);
  // 4/4 whatever the groove's metre.
  track.push(0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08);
  let last = 0;
  for (const event of noteEvents(pattern.hits, stepBeats)) {
    // Notes late in the last step end, or even start, at the pattern's end.
    const tick = Math.min(Math.max(event.tick, 0), Math.max(end, 0));
    variableLength(track, tick - last);
    track.push(event.on ? NOTE_ON : NOTE_OFF, event.note, event.velocity);
    last = tick;
  }
  variableLength(track, Math.max(end - last, 0));
  track.push(0xff, 0x2f, 0x00);

  const file = ascii("MThd");
  bigEndian(file, 6, 4);
  bigEndian(file, 0, 2);
  bigEndian(file, 1, 2);
  bigEndian(file, TICKS_PER_QUARTER, 2);
  file.push(...ascii("MTrk"));
  bigEndian(file, track.length, 4);
  const bytes = new Uint8Array(file.length + track.length);
  bytes.set(file);
  bytes.set(track, file.length);
  return bytes;
}
