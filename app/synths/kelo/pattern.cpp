// Pattern rendering: the hits the player would play from bar 0, as a list of
// (time in steps, slot, velocity), without playing anything.
#include "kelo.h"

namespace kelo {

namespace {

int storeHit(int n, float time, int slot, float velocity) {
  patternOut[1 + 3 * n] = time;
  patternOut[2 + 3 * n] = static_cast<float>(slot);
  patternOut[3 + 3 * n] = velocity;
  return n + 1;
}

}  // namespace

int generatePattern(int bars, int variation) {
  int length = stepLength();
  // The pads' modulation is sampled once for the whole rendering.
  for (int slot = 0; slot < SLOTS; ++slot) updateMod(slot);

  int n = 0;
  // Swing and humanize per pad, through its snapshot, as the player reads them.
  float swing[SLOTS], humanize[SLOTS];
  for (int slot = 0; slot < SLOTS; ++slot) {
    swing[slot] = modulated(params, drums[slot].mod, PARAM_INFO, P_swing);
    humanize[slot] = clampf(modulated(params, drums[slot].mod, PARAM_INFO, P_humanize), 0.0f, 1.0f);
  }
  const u32 seed = seedValue();
  // Nothing more is stored once the list is full, so the loops end there.
  for (int bar = 0; bar < bars && n < PATTERN_MAX_HITS; ++bar) {
    for (int step = 0; step < length && n < PATTERN_MAX_HITS; ++step) {
      for (int slot = 0; slot < SLOTS; ++slot) {
        int ratchet;
        float v = laneHit(slot, bar, step, variation, ratchet);
        if (v <= 0.0f || ratchet < 1 || n > PATTERN_MAX_HITS - 1) continue;
        float swingSteps =
            step % 2 == 1 && swing[slot] >= 0.0f ? minf(swing[slot], 0.5f) * 0.66f : 0.0f;
        float draw = random01(seed, static_cast<u32>(bar), static_cast<u32>(step),
                              static_cast<u32>(slot) + 120u);
        float offset = clampf(swingSteps + humanize[slot] * 0.12f * (draw - 0.5f), 0.0f, 0.9f);
        float time = static_cast<float>(bar * length + step) + offset;
        int index = n;
        n = storeHit(n, time, slot, v);
        if (ratchet >= 2 && index <= PATTERN_MAX_HITS - 2) {
          for (int r = 1; r < ratchet && n < PATTERN_MAX_HITS; ++r) {
            n = storeHit(n, time + static_cast<float>(r) / static_cast<float>(ratchet), slot,
                         0.75f * v);
          }
        }
      }
    }
  }
  patternOut[0] = static_cast<float>(n);
  return n;
}

float* patternPtr() { return patternOut; }
int steps() { return stepLength(); }
float stepBeats() { return stepBeatsNow(); }

}  // namespace kelo
