// The two LFOs and the per-pad modulation snapshot.
#include "kelo.h"

namespace kelo {

// Advances both LFOs by a block and computes the value they hold through it
// (the value for the phase at the block's end).
void updateLfos(int frames) {
  for (int n = 0; n < 2; ++n) {
    const float* lfo = params + P_l1Wave + LFO_STRIDE * n;
    int wave = truncInt(lfo[0]);
    int division = truncInt(lfo[1]);
    float hz = lfoHz(division, lfo[2], lfo[3]);
    float before = lfoPhase[n];
    float phase = before + hz * static_cast<float>(frames) / sampleRate;
    bool wrapped = floori(phase) != floori(before);
    lfoPhase[n] = fract(phase);
    lfoValue[n] = lfoShape(wave, lfoPhase[n], wrapped, lfoHeld[n], lfoNext[n]);
  }
}

// Refills pad `slot`'s snapshot from the matrix; the voice's latest velocity
// and random value are its own sources.
void updateMod(int slot) {
  Drum& voice = drums[slot];
  const float sources[S_COUNT] = {
      0.0f,           lfoValue[0], lfoValue[1], voice.velocity,     voice.random,
      stepShare,      modWheel,    aftertouch,  params[P_macro1],   params[P_macro2],
      params[P_macro3], params[P_macro4],
  };
  for (float& offset : voice.mod) offset = 0.0f;
  applyMatrix(params, FIRST_SLOT, SLOT_COUNT, sources, SOURCE_BIPOLAR, S_COUNT, voice.mod,
              P_COUNT);
}

}  // namespace kelo
