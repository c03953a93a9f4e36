// The modulation matrix: every slot's offset from its source and Via.
#pragma once

#include "engine_math.h"

namespace kelo {

// ---------------------------------------------------------------------------
// Modulation matrix

// A source's value on a 0 … 1 scale.
inline float sourceShare(const float* sources, const bool* bipolar, int source) {
  float value = sources[source];
  return bipolar[source] ? 0.5f + 0.5f * value : value;
}

// Adds every slot's offset into `mod`. Each slot is Src, Dst, Min, Max, Via.
inline void applyMatrix(const float* params, int firstSlotParam, int slots, const float* sources,
                        const bool* bipolar, int sourceCount, float* mod, int paramCount) {
  for (int slot = 0; slot < slots; ++slot) {
    const float* entry = params + firstSlotParam + 5 * slot;
    int source = truncInt(entry[0]);
    if (source < 1 || source >= sourceCount) continue;
    int target = truncInt(entry[1]);
    if (target < 1 || target > paramCount) continue;
    float amount = entry[2] + (entry[3] - entry[2]) * sourceShare(sources, bipolar, source);
    int via = truncInt(entry[4]);
    if (via >= 1 && via < sourceCount) amount *= sourceShare(sources, bipolar, via);
    mod[target - 1] += amount;
  }
}

}  // namespace kelo
