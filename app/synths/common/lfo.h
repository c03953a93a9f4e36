// LFO building blocks: synced rates and the seven wave shapes.
#pragma once

#include "engine_math.h"
#include "noise.h"

namespace kelo {

// ---------------------------------------------------------------------------
// LFO building blocks

// Beats per cycle by Sync value; entry 0 (free) and 13 (own length) are not read.
inline constexpr int SYNC_OWN_LENGTH = 13;
inline constexpr float SYNC_BEATS[13] = {0.0f, 16.0f, 8.0f, 4.0f, 2.0f, 1.0f, 0.5f,
                                         0.25f, 0.6666667f, 0.33333334f, 0.75f, 32.0f, 64.0f};

inline float syncedHz(int division) { return (bpm / 60.0f) / SYNC_BEATS[division]; }

inline float lfoHz(int division, float freeHz, float bars) {
  if (division == 0) return freeHz;
  if (division == SYNC_OWN_LENGTH) return (bpm / 60.0f) / (maxf(bars, 0.0625f) * 4.0f);
  if (division >= 1 && division <= 12) return syncedHz(division);
  return 0.0f;
}

// One LFO value; the random waves draw only when the phase wrapped in this block.
inline float lfoShape(int wave, float phase, bool wrapped, float& held, float& next) {
  switch (wave) {
    case 1: return triangleOf(phase);
    case 2: return 1.0f - 2.0f * phase;
    case 3: return phase < 0.5f ? 1.0f : -1.0f;
    case 4:
      if (wrapped) held = random11();
      return held;
    case 5:
      if (wrapped) {
        held = next;
        next = random11();
      }
      return held + (next - held) * phase * phase * (3.0f - 2.0f * phase);
    case 6: return 2.0f * phase - 1.0f;
    default: return sin01(phase);
  }
}

}  // namespace kelo
