// The filters the voices and effects share: the state-variable filter and the
// modal resonator, each with `set` (new coefficients; the resonator carries its
// ring over to the new tuning) and `process`.
#pragma once

#include "engine_math.h"

namespace kelo {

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
//
// Its state is a decaying sine, y1 = A·sin φ; kept as it is, the same two
// samples would stand for a louder sine at a lower frequency (A·cos φ ≈
// (y1 − y2) / 2πw). So a new tuning re-expresses the state with the same
// amplitude and phase: a ring struck again at another pitch keeps its level
// and its current sample, so the retune makes no step either. An unchanged
// tuning leaves the state as it is.
struct Resonator {
  float y1, y2;
  float a1, a2;
  float gain;
  float cosW, sinW, radius;  // the tuning the state is held at; sinW is 0 before the first set

  void set(float hz, float decaySeconds, float level) {
    float w = clampf(hz, 20.0f, 0.45f * sampleRate) / sampleRate;
    float r = decayCoef(decaySeconds);
    float c = cos01(w);
    float s = sin01(w);
    if (sinW > 0.0f && (c != cosW || s != sinW || r != radius)) {
      // y1 = A sin φ and y2 = (A / radius) sin(φ − w) give A cos φ.
      float quadrature = (y1 * cosW - radius * y2) / sinW;
      y2 = (y1 * c - quadrature * s) / r;
    }
    cosW = c;
    sinW = s;
    radius = r;
    a1 = 2.0f * r * c;
    a2 = r * r;
    gain = level * s;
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

}  // namespace kelo
