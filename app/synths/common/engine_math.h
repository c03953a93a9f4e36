// The engine's own math: engine-wide values (sample rate, tempo, the noise
// state, the sine table), scalar helpers, finiteness tests, and the table and
// polynomial functions used instead of the C library, so every build of the
// engine (native, wasm, wasm2c) computes the same bits. Single precision,
// freestanding: no includes, no heap, no constructors that run at start-up.
#pragma once

namespace kelo {

using u32 = unsigned int;

// ---------------------------------------------------------------------------
// Engine-wide values

inline constexpr float PI = 3.1415927f;
inline constexpr float TWO_PI = 6.2831855f;
inline constexpr int SINE_TABLE_SIZE = 4096;  // a power of two: sin01 wraps its index with a mask
static_assert((SINE_TABLE_SIZE & (SINE_TABLE_SIZE - 1)) == 0);

inline float sampleRate = 48000.0f;  // set by init
inline float bpm = 120.0f;           // set by setTempo, 20 … 400
inline u32 randomState = 0x9E3779B9u;
inline float sinTable[SINE_TABLE_SIZE + 1];  // one period plus a guard entry

// ---------------------------------------------------------------------------
// Scalar helpers

inline float clampf(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
inline float absf(float x) { return x < 0.0f ? -x : x; }
inline float maxf(float a, float b) { return a > b ? a : b; }
inline float minf(float a, float b) { return a < b ? a : b; }

// Floor for ordinary values: truncate toward zero, one less below the truncation.
inline int floori(float x) {
  int i = static_cast<int>(x);
  return x < static_cast<float>(i) ? i - 1 : i;
}
// "Integer part of" a value read from outside: truncation that saturates and
// maps NaN to 0, as the WebAssembly build does, so garbage input stays defined.
inline int truncInt(float x) {
  if (!(x == x)) return 0;
  if (x >= 2147483520.0f) return 2147483647;
  if (x <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(x);
}
inline float fract(float x) { return x - static_cast<float>(floori(x)); }

// Below 2^31 exactly when x is finite: one more than the all-ones exponent of
// NaN and ±inf carries into the sign bit. Bits, not comparisons, so no
// compiler assumption about NaN can drop the test; ORed over a block it tests
// the whole block with no branch per sample.
inline u32 finiteCarry(float x) { return (__builtin_bit_cast(u32, x) & 0x7FFFFFFFu) + 0x00800000u; }
inline bool isFinite(float x) { return finiteCarry(x) < 0x80000000u; }
// Out of line: unrolled into each caller, its loop would crowd the render loop.
[[gnu::noinline]] inline bool allFinite(const float* samples, int frames) {
  u32 any = 0;
  for (int i = 0; i < frames; ++i) any |= finiteCarry(samples[i]);
  return any < 0x80000000u;
}
template <class... Floats>
bool allFinite(float first, Floats... rest) {
  return (finiteCarry(first) | ... | finiteCarry(rest)) < 0x80000000u;
}

inline float exp2f_(float x) {
  x = clampf(x, -60.0f, 60.0f);
  int i = floori(x);
  float f = x - static_cast<float>(i);
  float poly = ((0.0794409f * f + 0.2244935f) * f + 0.6960656f) * f + 1.0f;
  float whole = __builtin_bit_cast(float, static_cast<u32>(i + 127) << 23);
  return poly * whole;
}

inline float log2f_(float x) {
  x = maxf(x, 1e-30f);
  u32 bits = __builtin_bit_cast(u32, x);
  float exponent = static_cast<float>(static_cast<int>(bits >> 23) - 127);
  float m = __builtin_bit_cast(float, (bits & 0x007FFFFFu) | 0x3F800000u) - 1.0f;
  return m * (1.4425449f + m * (-0.7181452f + m * (0.4575485f + m * (-0.183082f + m * 0.0011f)))) +
         exponent;
}

// Amplitude ratio of a decibel value.
inline float dbGain(float db) { return exp2f_(db / 6.0206f); }

// Rational tanh; slightly above 1 between 3 and 4, then snaps to ±1.
inline float tanhf_(float x) {
  if (x > 4.0f) return 1.0f;
  if (x < -4.0f) return -1.0f;
  float x2 = x * x;
  return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

inline float sqrtf_(float x) { return __builtin_sqrtf(maxf(x, 0.0f)); }

// Sine of 2π·phase, linearly interpolated from the table; any real phase works.
// A phase just below a whole number has a fraction that rounds to exactly 1,
// the position of the guard entry: the index wraps to the table's start there
// (the share is 0), so the read never passes the guard.
inline float sin01(float phase) {
  float position = fract(phase) * static_cast<float>(SINE_TABLE_SIZE);
  int whole = static_cast<int>(position);
  float share = position - static_cast<float>(whole);
  int index = whole & (SINE_TABLE_SIZE - 1);
  return sinTable[index] + (sinTable[index + 1] - sinTable[index]) * share;
}
inline float cos01(float phase) { return sin01(phase + 0.25f); }
inline float tan01(float x) { return sin01(x) / cos01(x); }

// −1 at phase 0, +1 at 0.5.
inline float triangleOf(float phase) {
  return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
}

// Builds the sine table in double precision with a twelve-term Taylor series.
inline void buildSineTable() {
  const double twoPi = static_cast<double>(TWO_PI);
  const double pi = static_cast<double>(PI);
  for (int i = 0; i <= SINE_TABLE_SIZE; ++i) {
    double x = static_cast<double>(i) * (1.0 / 4096.0) * twoPi;
    while (x > pi) x -= twoPi;
    while (x < -pi) x += twoPi;
    double sum = x, term = x;
    for (int n = 1; n <= 11; ++n) {
      term = term * (-x * x) / static_cast<double>((2 * n) * (2 * n + 1));
      sum += term;
    }
    sinTable[i] = static_cast<float>(sum);
  }
}

// Per-sample factor that falls 60 dB in `seconds`; the +1 keeps 0 s finite.
inline float decayCoef(float seconds) { return exp2f_(-9.97f / (seconds * sampleRate + 1.0f)); }
// One-pole smoothing coefficient with time constant `seconds`.
inline float smoothingCoef(float seconds) { return exp2f_(-1.4427f / (seconds * sampleRate + 1.0f)); }

}  // namespace kelo
