// Noise and hashing: the shared xorshift noise source and the stateless,
// repeatable draws behind every rhythm decision.
#pragma once

#include "engine_math.h"

namespace kelo {

// The shared noise source: xorshift32, scaled to −1 … 1. The voices run it on
// a local copy of the state through a render chunk and store it back after.
inline float random11(u32& state) {
  u32 s = state;
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  state = s;
  return static_cast<float>(s & 0xFFFFFFu) / 8388607.5f - 1.0f;
}
inline float random11() { return random11(randomState); }

// lowbias32 integer hash.
inline u32 hash(u32 x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// A repeatable draw in 0 … 1 from four integers; keeps no state.
inline float random01(u32 a, u32 b, u32 c, u32 d) {
  u32 mixed = a * 73856093u ^ b * 19349663u ^ c * 83492791u ^ d * 2654435761u;
  return static_cast<float>(hash(mixed) & 0xFFFFFFu) / 16777215.0f;
}

}  // namespace kelo
