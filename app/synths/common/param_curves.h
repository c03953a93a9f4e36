// Parameter curves: a parameter's value on its 0 … 1 share of its range and
// back, and the value moved by a modulation offset.
#pragma once

#include "engine_math.h"

namespace kelo {

// ---------------------------------------------------------------------------
// Parameter curves

struct ParamInfo {
  float min;
  float max;
  float low;  // lower end of the logarithmic range
  int curve;  // 0 linear, 1 logarithmic
};

inline float normalise(const ParamInfo& info, float value) {
  if (info.curve == 1) {
    if (value > info.low) return log2f_(value / info.low) / log2f_(info.max / info.low);
    return 0.0f;
  }
  if (info.max > info.min) return (value - info.min) / (info.max - info.min);
  return 0.0f;
}

inline float denormalise(const ParamInfo& info, float share) {
  share = clampf(share, 0.0f, 1.0f);
  if (info.curve == 1) {
    if (share <= 0.0f && info.min <= 0.0f) return 0.0f;
    return info.low * exp2f_(share * log2f_(info.max / info.low));
  }
  return info.min + share * (info.max - info.min);
}

// A parameter value moved by a modulation offset.
[[gnu::noinline]] inline float modulateBy(const ParamInfo& info, float value, float offset) {
  return denormalise(info, normalise(info, value) + offset);
}

// A parameter moved by its modulation offset; an offset of exactly 0 passes
// the stored value through untouched, even outside its range. Most offsets
// are 0: that test is always inlined, the rest is one call (in the sandbox a
// call costs more than the test, for it also counts its depth).
[[gnu::always_inline]] inline float modulated(const float* params, const float* mod,
                                              const ParamInfo* info, int index) {
  float offset = mod[index];
  float value = params[index];
  if (offset == 0.0f) return value;
  return modulateBy(info[index], value, offset);
}

}  // namespace kelo
