// The engine module: its entry points, the block render loop with the master
// bus, and key handling.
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

// ---------------------------------------------------------------------------
// Render loop

namespace {

// An engine-wide parameter moved by the render call's modulation snapshot.
float blockValue(int index) { return modulated(params, blockMod, PARAM_INFO, index); }

// Effect settings from the parameters, once per render call.
void setEffects() {
  setDrive(drive, params[P_drMode], blockValue(P_drDrive));
  setGlue(glue, blockValue(P_glue));
  setEqualizer(equalizer, blockValue(P_eqLow), blockValue(P_eqHigh));
  setReverb(reverb, blockValue(P_rvSize), blockValue(P_rvDamp));
}

// The reverb runs while its level is audible and for 8 seconds after the send
// bus last carried sound; then it is not processed at all.
bool reverbGate(const float* send, int frames) {
  bool sent = false;
  for (int i = 0; i < frames; ++i) sent = sent || send[i] != 0.0f;
  if (sent) {
    reverbQuietFrames = 0;
  } else if (reverbQuietFrames < 1073741824) {
    reverbQuietFrames += frames;  // saturates instead of wrapping after hours of silence
  }
  return blockValue(P_rvLevel) > 0.001f && reverbQuietFrames < truncInt(8.0f * sampleRate);
}

// Every sample is +0 (so any gain of 0 or more keeps it +0).
bool isExactSilence(const float* samples, int frames) {
  u32 bits = 0;
  for (int i = 0; i < frames; ++i) bits |= __builtin_bit_cast(u32, samples[i]);
  return bits == 0;
}

}  // namespace

void render(int offset, int frames) {
  float* left = outLeft + offset;
  float* right = outRight + offset;
  float* send = sendLeft + offset;
  for (int i = 0; i < frames; ++i) {
    left[i] = 0.0f;
    right[i] = 0.0f;
    send[i] = 0.0f;
  }

  updateBlockMod();
  updateLfos(frames);
  renderVoices(left, right, send, frames);
  setEffects();
  bool reverbRuns = reverbGate(send, frames);

  // Nothing sounds and no effect rings: only the glue's follower moves, and the
  // cleared buffers already hold the output.
  const float volume = blockValue(P_volume);
  if (!reverbRuns && drive.mix < 0.001f && !equalizer.active && volume >= 0.0f &&
      isExactSilence(left, frames) && isExactSilence(right, frames)) {
    glue.processSilence(frames);
    return;
  }

  // Master bus: drive, glue and EQ on the dry mix, each stage over the whole
  // block in turn (the same as sample by sample: no stage feeds an earlier one);
  // then the reverb return joins, and the volume and the limit.
  if (drive.mix >= 0.001f) processBlock(drive, left, right, frames);
  if (glue.mix >= 0.001f) processBlock(glue, left, right, frames);
  if (equalizer.active) processBlock(equalizer, left, right, frames);
  if (reverbRuns) {
    // The reverb adds its return to the send; the dry send is taken off again.
    float wetL[BLOCK_SIZE];
    float wetR[BLOCK_SIZE];
    for (int i = 0; i < frames; ++i) wetL[i] = wetR[i] = send[i];
    reverb.processBlock(wetL, wetR, frames);
    const float reverbLevel = blockValue(P_rvLevel);
    for (int i = 0; i < frames; ++i) {
      left[i] += (wetL[i] - send[i]) * reverbLevel * 1.4f;
      right[i] += (wetR[i] - send[i]) * reverbLevel * 1.4f;
    }
  }
  for (int i = 0; i < frames; ++i) {
    left[i] = clampf(volume * left[i], -2.0f, 2.0f);
    right[i] = clampf(volume * right[i], -2.0f, 2.0f);
  }
}

}  // namespace kelo
