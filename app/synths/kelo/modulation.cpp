// The two LFOs and the per-pad modulation snapshot.
#include "kelo.h"

namespace kelo {

// Advances both LFOs by a block and computes the value they hold through it
// (the value for the phase at the block's end).
void updateLfos(int frames) {
  for (int n = 0; n < 2; ++n) {
    const int first = P_l1Wave + LFO_STRIDE * n;
    const float* lfo = params + first;
    int wave = truncInt(lfo[0]);
    int division = truncInt(lfo[1]);
    float rate = modulated(params, blockMod, PARAM_INFO, first + 2);
    float hz = lfoHz(division, rate, lfo[3]);
    float before = lfoPhase[n];
    float phase = before + hz * static_cast<float>(frames) / sampleRate;
    bool wrapped = floori(phase) != floori(before);
    lfoPhase[n] = fract(phase);
    lfoValue[n] = lfoShape(wave, lfoPhase[n], wrapped, lfoHeld[n], lfoNext[n]);
  }
}

namespace {

// Fills `mod` from the matrix with the given velocity and random value.
void takeSnapshot(float* mod, float velocity, float random) {
  const float sources[S_COUNT] = {
      0.0f,           lfoValue[0], lfoValue[1], velocity,         random,
      stepShare,      modWheel,    aftertouch,  params[P_macro1], params[P_macro2],
      params[P_macro3], params[P_macro4],
  };
  for (int i = 0; i < P_COUNT; ++i) mod[i] = 0.0f;
  applyMatrix(params, FIRST_SLOT, SLOT_COUNT, sources, SOURCE_BIPOLAR, S_COUNT, mod, P_COUNT);
}

// Some slot has a source and a target, so the matrix moves something. Asked on
// every render call: the ranges are compared on the floats themselves, which
// tells the same as on their integer parts (truncInt) without converting them.
bool matrixInUse() {
  bool used = false;
  for (int slot = 0; slot < SLOT_COUNT; ++slot) {
    const float* entry = params + FIRST_SLOT + SLOT_STRIDE * slot;
    float source = entry[0];
    float target = entry[1];
    used = used || (source >= 1.0f && source < static_cast<float>(S_COUNT) && target >= 1.0f &&
                    target < static_cast<float>(P_COUNT + 1));
  }
  return used;
}

}  // namespace

// Refills pad `slot`'s snapshot from the matrix; the voice's latest velocity
// and random value are its own sources.
void updateMod(int slot) {
  Drum& voice = drums[slot];
  takeSnapshot(voice.mod, voice.velocity, voice.random);
}

// The engine-wide snapshot of a render call. With no slot in use it stays all
// zero and costs nothing.
void updateBlockMod() {
  bool inUse = matrixInUse();
  if (!inUse && !blockModSet) return;
  takeSnapshot(blockMod, lastVelocity, lastRandom);
  blockModSet = inUse;
}

}  // namespace kelo
