// The engine module's entry points (init, parameters, controllers, buffers)
// and key handling: which pad or rhythm key a note plays.
#include "kelo.h"

namespace kelo {

// ---------------------------------------------------------------------------
// Entry points

// A rate that is not a positive number is ignored: every time constant and
// the rhythm clock divide by it.
void init(float rate, int) {
  if (!(rate >= 1.0f && rate <= 1e7f)) return;
  sampleRate = rate;
  buildSineTable();
}

float* paramsPtr() { return params; }
int paramCount() { return P_COUNT; }
float* leftPtr() { return outLeft; }
float* rightPtr() { return outRight; }
float* modPtr() { return drums[0].mod; }

// A NaN tempo keeps the last one: the rhythm clock divides by it.
void setTempo(float value) {
  if (value == value) bpm = clampf(value, 20.0f, 400.0f);
}
void setBend(float value) { pitchBend = clampf(value, -1.0f, 1.0f); }
void setModWheel(float value) { modWheel = clampf(value, 0.0f, 1.0f); }
void setAftertouch(float value) { aftertouch = clampf(value, 0.0f, 1.0f); }

int activeVoices() {
  int count = 0;
  for (const Drum& voice : drums) count += voice.active ? 1 : 0;
  return count;
}

float* dataPtr(int id) { return padSamples[id >= 0 && id < SLOTS ? id : 0]; }
int dataLength(int) { return PAD_SAMPLE_FRAMES + 1; }

// ---------------------------------------------------------------------------
// Keys

int slotOfNote(int note) {
  for (int slot = 0; slot < SLOTS; ++slot) {
    if (SLOT_NOTES[slot] == note) return slot;
  }
  return -1;
}

// General MIDI drum keys land on their pads; every other key on (note − 36) mod 8.
int padOfKey(int note) {
  int slot = slotOfNote(note);
  return slot >= 0 ? slot : (note & 7) ^ 4;
}

void noteOn(int note, float velocity) {
  if (note >= RHYTHM_KEY) {
    transpose = 0.0f;
    rhythmKeyPress(note);
    return;
  }
  if (params[P_keyMode] > 0.5f) {
    // Pitch mode: every key plays pad 1, tuned from note 36.
    transpose = static_cast<float>(note - 36);
    hit(0, velocity);
    return;
  }
  transpose = 0.0f;
  hit(padOfKey(note), velocity);
}

// Pads are one-shot: only rhythm keys react to their release.
void noteOff(int note) {
  if (note >= RHYTHM_KEY) rhythmKeyRelease(note);
}

}  // namespace kelo
