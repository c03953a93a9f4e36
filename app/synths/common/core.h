// DSP primitives shared by the drum voices, the modulation and the effects.
//
// Everything is single precision and uses the engine's own table and polynomial
// math instead of the C library, so every build of the engine (native, wasm,
// wasm2c) computes the same bits. Freestanding: no includes, no heap, no
// constructors that run at start-up.
#pragma once

namespace kelo {

using u32 = unsigned int;

// ---------------------------------------------------------------------------
// Engine-wide values

inline constexpr float PI = 3.1415927f;
inline constexpr float TWO_PI = 6.2831855f;
inline constexpr int SINE_TABLE_SIZE = 4096;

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
inline float sin01(float phase) {
  float position = fract(phase) * static_cast<float>(SINE_TABLE_SIZE);
  int index = static_cast<int>(position);
  float share = position - static_cast<float>(index);
  return sinTable[index] + (sinTable[index + 1] - sinTable[index]) * share;
}
inline float cos01(float phase) { return sin01(phase + 0.25f); }
inline float tan01(float x) { return sin01(x) / cos01(x); }

// −1 at phase 0, +1 at 0.5.
inline float triangleOf(float phase) {
  return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
}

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

// ---------------------------------------------------------------------------
// Filters

// Damping values the engine uses: every filter but the clap's noise filter.
inline constexpr float SVF_DAMPING = 1.706f;
inline constexpr float SVF_DAMPING_CLAP = 1.314f;
inline constexpr int SVF_HIGH_PASS = 2;
inline constexpr int SVF_BAND_PASS = 3;

// Trapezoidal state-variable filter. `set` changes only coefficients, never state.
struct Svf {
  float ic1, ic2;
  float a1, a2, a3;
  float k;

  // `damping` is k, the inverse of the filter's Q.
  void set(float cutoff, float damping) {
    float g = tan01(clampf(cutoff, 20.0f, 0.45f * sampleRate) / (2.0f * sampleRate));
    k = damping;
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }

  void tick(float x, float& low, float& band) {
    float d = x - ic2;
    float bandOut = a1 * ic1 + a2 * d;
    float lowOut = ic2 + a2 * ic1 + a3 * d;
    ic1 = 2.0f * bandOut - ic1;
    ic2 = 2.0f * lowOut - ic2;
    low = lowOut;
    band = bandOut;
  }

  void reset() { ic1 = ic2 = 0.0f; }
  bool finite() const { return allFinite(ic1, ic2); }

  // type 2: high-pass; type 3: band-pass with unity gain at the centre.
  float process(float x, int type) {
    float low, band;
    tick(x, low, band);
    return type == SVF_HIGH_PASS ? x - k * band - low : k * band;
  }
};

// Two-pole modal resonator; the sin(2πw) input gain keeps a unit strike near
// `level` at every frequency.
struct Resonator {
  float y1, y2;
  float a1, a2;
  float gain;

  void set(float hz, float decaySeconds, float level) {
    float w = clampf(hz, 20.0f, 0.45f * sampleRate) / sampleRate;
    float r = decayCoef(decaySeconds);
    a1 = 2.0f * r * cos01(w);
    a2 = r * r;
    gain = level * sin01(w);
  }

  void reset() { y1 = y2 = 0.0f; }
  bool finite() const { return allFinite(y1, y2); }

  float process(float x) {
    float y = gain * x + a1 * y1 - a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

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

// A parameter moved by its modulation offset; an offset of exactly 0 passes
// the stored value through untouched, even outside its range.
inline float modulated(const float* params, const float* mod, const ParamInfo* info, int index) {
  float offset = mod[index];
  float value = params[index];
  if (offset == 0.0f) return value;
  return denormalise(info[index], normalise(info[index], value) + offset);
}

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
