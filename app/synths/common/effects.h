// The master effects: distortion (and the DC blocker behind it), glue
// compressor, equaliser and reverb.
//
// Each effect is a plain record that starts zeroed: `set` takes musical
// settings once per block, `process(l, r)` works in place on one stereo sample.
// Settings that scale the sound (drive, mix, the shelves' gains) glide to new
// values, so setting changes never click; `set` touches the running state only
// to clear filters that come back on after being off.
// `finite()` tells whether the running state is free of NaN and infinities and
// `reset()` zeroes it, keeping the settings: once non-finite, a state stays so
// for good, and the render loop puts such a stage back to silence.
// Every formula keeps its operation order: all builds must give the same bits.
#pragma once

#include "core.h"

namespace kelo {

// The per-sample stages are inlined into their block loops so a stage's state
// can live in registers (in the WebAssembly build: in locals, not in memory).
#define KELO_INLINE [[gnu::always_inline]] inline

// The bits of the values a stage's coefficients were last worked out from.
// Settings mostly stay the same from block to block, and the same values give
// the same coefficients: they are worked out again only when a value changed.
// Bits, not ==, so that −0 and +0 count apart and NaN counts as unchanged.
template <int N>
struct SettingsMemo {
  u32 bits[N];
  u32 valid;  // 0 in a zeroed record: nothing worked out yet

  // Whether `values` are those of last time; remembers them either way.
  bool same(const float (&values)[N]) {
    bool equal = valid != 0;
    for (int i = 0; i < N; ++i) {
      u32 b = __builtin_bit_cast(u32, values[i]);
      equal = equal && b == bits[i];
      bits[i] = b;
    }
    valid = 1;
    return equal;
  }
};

// ---------------------------------------------------------------------------
// Distortion

enum DistortionMode { D_SOFT = 0, D_HARD = 1, D_TUBE = 2, D_FOLD = 3, D_CRUSH = 4 };

struct Distortion {
  float holdL, holdR;  // the bit crusher's held output
  float counter;       // samples since the crusher last took a new value
  float toneL, toneR;  // output tone filter states
  int mode;            // a DistortionMode; unknown values shape like D_SOFT
  Glide drive;         // 0 … 1
  Glide mix;           // 0 = bypass, 1 = fully processed
  float tone;
  // The curves' constants for the drive now (see setCurves).
  float gain, bias, restLevel, softLevel, foldGain;
  SettingsMemo<1> curvesFor;  // the drive they were worked out for

  // Drive and mix glide to their new settings. Coming back on after being
  // off, the filters start from silence: what they held is long out of date.
  void set(int newMode, float newDrive, float newMix, float newTone) {
    if (newMix >= 0.001f && mix.value < 0.001f) reset();
    mode = newMode;
    drive.set(newDrive);
    mix.set(newMix);
    tone = newTone;
    setCurves();
  }

  void setCurves() {
    if (curvesFor.same({drive.value})) return;
    gain = 1.0f + 24.0f * drive.value;
    bias = 0.25f * drive.value;
    restLevel = tanhf_(bias);
    softLevel = tanhf_(0.5f * gain + 0.5f);
    foldGain = 1.0f + 8.0f * drive.value;
  }

  // Processed at all: on, or fading in or out.
  bool active() const { return mix.value >= 0.001f || mix.moving(); }

  void reset() { holdL = holdR = counter = toneL = toneR = 0.0f; }
  bool finite() const { return allFinite(holdL, holdR, counter, toneL, toneR); }

  KELO_INLINE float shape(float x) const {
    switch (mode) {
      case D_HARD: return clampf(x * gain, -1.0f, 1.0f) * 0.8f;
      case D_TUBE:
        // Asymmetric valve curve; subtracting the biased rest point keeps silence silent.
        return (tanhf_(x * gain + bias) - restLevel) * 0.85f;
      case D_FOLD:
        // sin(π/2 · x · (1 + 8·drive)): folds back beyond ±1/(1 + 8·drive).
        return sin01(x * foldGain * 0.25f) * 0.8f;
      default:
        // Soft clip, normalised so the level stays similar as the drive rises.
        return tanhf_(x * gain) / softLevel * 0.6f;
    }
  }

  KELO_INLINE void process(float& l, float& r) {
    if (drive.moving() || mix.moving()) {
      drive.next();
      mix.next();
      setCurves();
    }
    if (mix.value < 0.001f) return;
    float wetL, wetR;
    if (mode == D_CRUSH) {
      // Sample-rate reduction: a new value every `step` samples (1 … 31) ...
      counter += 1.0f;
      float step = 1.0f + 30.0f * (drive.value * drive.value);
      if (counter >= step) {
        counter -= step;
        // ... rounded to 12 … 2 bits.
        float levels = exp2f_(12.0f - 10.0f * drive.value);
        holdL = static_cast<float>(floori(l * levels + 0.5f)) / levels;
        holdR = static_cast<float>(floori(r * levels + 0.5f)) / levels;
      }
      wetL = holdL;
      wetR = holdR;
    } else {
      wetL = shape(l);
      wetR = shape(r);
    }
    // One-pole low-pass tone control on the shaped signal.
    float c = 0.05f + 0.95f * tone;
    toneL += (wetL - toneL) * c;
    toneR += (wetR - toneR) * c;
    l += (toneL - l) * mix.value;
    r += (toneR - r) * mix.value;
  }
};

// Per-block settings from the drMode and drDrive parameters: a drive of 0.001
// or less switches the distortion off.
inline void setDrive(Distortion& distortion, float drMode, float drDrive) {
  distortion.set(truncInt(drMode), drDrive, drDrive > 0.001f ? 1.0f : 0.0f, 0.7f);
}

// ---------------------------------------------------------------------------
// DC blocker

// Far below the audible band: a kick's fundamental (40 Hz and up) passes
// within 0.1 dB.
inline constexpr float DC_CUTOFF_HZ = 5.0f;

// Takes the DC off what the distortion makes: its curves (the tube's above
// all, which is asymmetric) shift a loud sound's average away from zero. A
// one-pole high-pass, written as the signal less its slow average, taken off
// in proportion to `amount`, which glides with the distortion's mix so that
// the blocker comes and goes with the distortion.
struct DcBlocker {
  float averageL, averageR;  // the signal's slow average (a one-pole low-pass)
  float follow;              // share of the way to the input the average moves per sample
  Glide amount;              // 0 = bypass, 1 = the whole average taken off

  // Coming back on after being off, the average starts from silence.
  void set(float newAmount) {
    if (newAmount >= 0.001f && amount.value < 0.001f) reset();
    amount.set(newAmount);
    follow = TWO_PI * DC_CUTOFF_HZ / sampleRate;
  }

  bool active() const { return amount.value >= 0.001f || amount.moving(); }

  void reset() { averageL = averageR = 0.0f; }
  bool finite() const { return allFinite(averageL, averageR); }

  KELO_INLINE void process(float& l, float& r) {
    float share = amount.next();
    averageL += (l - averageL) * follow;
    averageR += (r - averageR) * follow;
    l -= averageL * share;
    r -= averageR * share;
  }
};

// ---------------------------------------------------------------------------
// Compressor

// Stereo-linked peak compressor with a hard knee.
struct Compressor {
  float envelope;
  float threshold;  // dB
  float ratio;
  float attackCoef;
  float releaseCoef;
  float makeup;  // linear gain
  float mix;
  SettingsMemo<7> settings;

  void set(float thresholdDb, float newRatio, float attackMs, float releaseMs, float makeupDb,
           float newMix) {
    if (settings.same({thresholdDb, newRatio, attackMs, releaseMs, makeupDb, newMix, sampleRate})) {
      return;
    }
    threshold = thresholdDb;
    ratio = maxf(newRatio, 1.0f);
    attackCoef = exp2f_(-1.4427f / (attackMs * 0.001f * sampleRate + 1.0f));
    releaseCoef = exp2f_(-1.4427f / (releaseMs * 0.001f * sampleRate + 1.0f));
    makeup = dbGain(makeupDb);
    mix = newMix;
  }

  // A non-finite follower leaves the output finite (NaN reads as far below the
  // threshold, infinity as far above) but stuck: only the state tells.
  void reset() { envelope = 0.0f; }
  bool finite() const { return allFinite(envelope); }

  // A block of exact silence: the follower falls, the output stays 0. The same
  // as process() on every sample of such a block.
  // A follower at zero stays there: nothing to do (the usual case at rest).
  void processSilence(int frames) {
    if (mix < 0.001f || envelope == 0.0f) return;
    for (int i = 0; i < frames; ++i) envelope *= releaseCoef;
  }

  KELO_INLINE void process(float& l, float& r) {
    if (mix < 0.001f) return;
    if (l == 0.0f && r == 0.0f) {
      // Silence: the follower only falls, and any finite gain leaves 0 at 0, so
      // skip the curve. Bit for bit what the full path gives.
      envelope *= releaseCoef;
      l = 0.0f;
      r = 0.0f;
      return;
    }
    // Peak follower: fast up, slow down.
    float level = maxf(absf(l), absf(r));
    envelope = level + (envelope - level) * (level > envelope ? attackCoef : releaseCoef);
    float over = 6.0206f * log2f_(envelope + 1e-9f) - threshold;
    float gain = over > 0.0f ? exp2f_(-(1.0f - 1.0f / ratio) * over / 6.0206f) : 1.0f;
    float g = gain * makeup;
    l += (l * g - l) * mix;
    r += (r * g - r) * mix;
  }
};

// Per-block settings from the glue parameter: the one knob deepens threshold,
// ratio and make-up together; glue 0.01 or less switches the compressor off.
inline void setGlue(Compressor& compressor, float glue) {
  float g = clampf(glue, 0.0f, 1.0f);
  compressor.set(-6.0f - 18.0f * g, 1.5f + 3.0f * g, 8.0f, 120.0f, 5.0f * g,
                 g > 0.01f ? 1.0f : 0.0f);
}

// ---------------------------------------------------------------------------
// Equaliser

// Second-order section (cookbook shelves and bell); one coefficient set, a
// state pair per channel.
struct Biquad {
  float b0, b1, b2, a1, a2;
  float z1L, z2L, z1R, z2R;
  float shelfAlpha, shelfCos;  // a shelf's terms that depend on its frequency only

  // Shelf with slope 1; `high` picks the high shelf.
  void setShelf(float frequency, float gainDb, bool high) {
    setShelfFrequency(frequency);
    setShelfGain(gainDb, high);
  }

  void setShelfFrequency(float frequency) {
    // w in cycles per sample (2π·w in radians).
    float w = clampf(frequency, 20.0f, 0.45f * sampleRate) / sampleRate;
    shelfAlpha = sin01(w) * 0.5f * 1.4142f;
    shelfCos = cos01(w);
  }

  // The coefficients for a gain at the frequency last set; A = 10^(dB/40).
  void setShelfGain(float gainDb, bool high) {
    float A = exp2f_(gainDb / 12.0412f);
    float s = 2.0f * sqrtf_(A) * shelfAlpha;
    float c = shelfCos;
    if (!high) {
      float a0 = (A + 1.0f) + (A - 1.0f) * c + s;
      b0 = A * ((A + 1.0f) - (A - 1.0f) * c + s) / a0;
      b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * c) / a0;
      b2 = A * ((A + 1.0f) - (A - 1.0f) * c - s) / a0;
      a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * c) / a0;
      a2 = ((A + 1.0f) + (A - 1.0f) * c - s) / a0;
    } else {
      float a0 = (A + 1.0f) - (A - 1.0f) * c + s;
      b0 = A * ((A + 1.0f) + (A - 1.0f) * c + s) / a0;
      b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c) / a0;
      b2 = A * ((A + 1.0f) + (A - 1.0f) * c - s) / a0;
      a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * c) / a0;
      a2 = ((A + 1.0f) - (A - 1.0f) * c - s) / a0;
    }
  }

  // Peaking bell; exactly the identity at 0 dB.
  void setBell(float frequency, float gainDb, float q) {
    float w = clampf(frequency, 20.0f, 0.45f * sampleRate) / sampleRate;
    float A = exp2f_(gainDb / 12.0412f);
    float alpha = sin01(w) / (2.0f * q);
    float a0 = 1.0f + alpha / A;
    b0 = (1.0f + alpha * A) / a0;
    b1 = -2.0f * cos01(w) / a0;
    a1 = b1;
    b2 = (1.0f - alpha * A) / a0;
    a2 = (1.0f - alpha / A) / a0;
  }

  // One channel, transposed direct form II.
  KELO_INLINE float tick(float x, float& z1, float& z2) const {
    float y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }

  KELO_INLINE void process(float& l, float& r) {
    l = tick(l, z1L, z2L);
    r = tick(r, z1R, z2R);
  }

  void reset() { z1L = z2L = z1R = z2R = 0.0f; }
  bool finite() const { return allFinite(z1L, z2L, z1R, z2R); }
  // Every state below `level` (false for NaN).
  bool settled(float level) const {
    return absf(z1L) < level && absf(z2L) < level && absf(z1R) < level && absf(z2R) < level;
  }
};

// Low and high shelves around a mid bell; inactive (states frozen) while both
// shelves are within ±0.05 dB. The shelves' gains glide to new settings, their
// coefficients following sample by sample.
struct Equalizer {
  // Below this (−80 dB) what the filters still ring with is inaudible. Not
  // lower: at 0 dB the low shelf's rounding errors circulate through its poles
  // near 1 and keep its states about 1e-5 off zero while a loud mix plays.
  static constexpr float SETTLED = 1e-4f;

  Biquad low, mid, high;
  Glide lowDb, highDb;
  bool active;
  // What the coefficients were worked out from. The shelves' coefficients always
  // follow their gains' values (process() works them out anew while a gain
  // glides), so the same values mean the same coefficients.
  SettingsMemo<5> shelvesFor;
  SettingsMemo<4> bellFor;

  // Switched off (both shelves within ±0.05 dB), both gains glide to exactly
  // 0 dB, where the filters pass the signal unchanged, and the equaliser stops
  // once their ringing has died away: stopped at once, it would cut that off.
  // Coming back on, the filters start from silence.
  void set(float lowFreq, float newLowDb, float midFreq, float midDb, float midQ, float highFreq,
           float newHighDb) {
    bool on = absf(newLowDb) > 0.05f || absf(newHighDb) > 0.05f;
    lowDb.set(on ? newLowDb : 0.0f);
    highDb.set(on ? newHighDb : 0.0f);
    bool wasActive = active;
    active = on || (wasActive && !(lowDb.value == 0.0f && highDb.value == 0.0f && settled()));
    if (active && !wasActive) reset();
    if (!shelvesFor.same({lowFreq, lowDb.value, highFreq, highDb.value, sampleRate})) {
      low.setShelfFrequency(lowFreq);
      low.setShelfGain(lowDb.value, false);
      high.setShelfFrequency(highFreq);
      high.setShelfGain(highDb.value, true);
    }
    if (!bellFor.same({midFreq, midDb, midQ, sampleRate})) mid.setBell(midFreq, midDb, midQ);
  }

  bool settled() const {
    return low.settled(SETTLED) && mid.settled(SETTLED) && high.settled(SETTLED);
  }

  void reset() {
    low.reset();
    mid.reset();
    high.reset();
  }
  bool finite() const {
    return allFinite(low.z1L, low.z2L, low.z1R, low.z2R, mid.z1L, mid.z2L, mid.z1R, mid.z2R,
                     high.z1L, high.z2L, high.z1R, high.z2R);
  }

  KELO_INLINE void process(float& l, float& r) {
    if (!active) return;
    if (lowDb.moving() || highDb.moving()) {
      low.setShelfGain(lowDb.next(), false);
      high.setShelfGain(highDb.next(), true);
    }
    low.process(l, r);
    mid.process(l, r);
    high.process(l, r);
  }
};

// Per-block settings from the eqLow and eqHigh parameters (dB): shelves at
// 120 Hz and 6 kHz, the mid bell flat at 1 kHz.
inline void setEqualizer(Equalizer& equalizer, float eqLow, float eqHigh) {
  equalizer.set(120.0f, eqLow, 1000.0f, 0.0f, 0.7f, 6000.0f, eqHigh);
}

// ---------------------------------------------------------------------------
// Delay line

template <int SIZE>
struct DelayLine {
  float buffer[SIZE];
  int write;  // next index to write

  void reset() {
    for (float& x : buffer) x = 0.0f;
    write = 0;
  }

  void push(float x) {
    buffer[write] = x;
    write = write >= SIZE - 1 ? 0 : write + 1;
  }

  // push() for each of `frames` samples, in at most two copies.
  void pushBlock(const float* x, int frames) {
    while (frames > 0) {
      int run = SIZE - write < frames ? SIZE - write : frames;
      if (run < 1) run = 1;  // only for a position outside the buffer, as push() would take it
      for (int i = 0; i < run; ++i) buffer[write + i] = x[i];
      write = write + run >= SIZE ? 0 : write + run;
      x += run;
      frames -= run;
    }
  }

  // Linearly interpolated read `delaySamples` back; 1 is the latest push.
  float read(float delaySamples) const {
    // Negative or NaN delays read as 0 so they stay inside the buffer.
    float d = delaySamples > 0.0f ? minf(delaySamples, static_cast<float>(SIZE - 2)) : 0.0f;
    float position = static_cast<float>(write) - d;
    if (position < 0.0f) position += static_cast<float>(SIZE);
    int i0 = static_cast<int>(position);
    // A tiny delay at write 0 can round the position up to SIZE, which is index 0:
    // reading from the last entry with share 1 gives exactly that.
    if (i0 > SIZE - 1) i0 = SIZE - 1;
    int i1 = i0 >= SIZE - 1 ? 0 : i0 + 1;
    return buffer[i0] + (buffer[i1] - buffer[i0]) * (position - static_cast<float>(i0));
  }
};

// ---------------------------------------------------------------------------
// Four floats or four ints in one vector (the compiler's own vector type: SSE
// natively, SIMD128 in WebAssembly). Each lane is computed as the same scalar
// operation would be, so vector and scalar code give the same bits.

typedef float Float4 __attribute__((vector_size(16)));
typedef int Int4 __attribute__((vector_size(16)));

KELO_INLINE Float4 load4(const float* p) {
  Float4 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
KELO_INLINE void store4(float* p, Float4 v) { __builtin_memcpy(p, &v, sizeof v); }
KELO_INLINE Float4 splat4(float x) { return Float4{x, x, x, x}; }
template <int LANE>
KELO_INLINE Float4 lane4(Float4 v) {
  return __builtin_shufflevector(v, v, LANE, LANE, LANE, LANE);
}

// Rows to columns: r0…r3 hold four values each; c0 gets their first ones, ….
KELO_INLINE void transpose4(Float4 r0, Float4 r1, Float4 r2, Float4 r3, Float4& c0, Float4& c1,
                            Float4& c2, Float4& c3) {
  Float4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
  Float4 t1 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
  Float4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
  Float4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
  c0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  c1 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  c2 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  c3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// ---------------------------------------------------------------------------
// Reverb

inline constexpr int REVERB_COMBS = 8;
inline constexpr int REVERB_ALLPASSES = 4;
// The delay memories hold every tuning at rates up to 192 kHz: the longest comb
// (1617 · 192000 / 44100 = 7040 samples) and all-pass (2420) plus the right
// side's 23, plus one.
inline constexpr int REVERB_MAX_RATE = 192000;
inline constexpr int COMB_MEMORY = 7064;
inline constexpr int ALLPASS_MEMORY = 2444;
inline constexpr int PREDELAY_MEMORY = 9600;

// Stereo reverb: per side eight damped feedback combs in parallel, then four
// all-passes in series, fed from one mono sum. The right side's delays are 23
// samples longer, which decorrelates the two sides.
//
// It freezes (stops changing, costs nothing) once its input has been silent for
// 12 s and its own output has stayed below TAIL_FLOOR for TAIL_HOLD_SECONDS, so
// a large room's tail is never cut while it can still be heard.
struct Reverb {
  // Tunings at 44100 Hz, scaled by sampleRate / 44100; all-passes in processing order.
  static constexpr int combLengths[REVERB_COMBS] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static constexpr int allpassLengths[REVERB_ALLPASSES] = {556, 441, 341, 225};
  static constexpr int STEREO_SPREAD = 23;
  // Only above 192 kHz are the longest delays shortened to fit their memory.
  static constexpr int COMB_LENGTH_CAP = COMB_MEMORY - 1;
  static constexpr int ALLPASS_LENGTH_CAP = ALLPASS_MEMORY - 1;
  static_assert(combLengths[REVERB_COMBS - 1] * REVERB_MAX_RATE / 44100 + STEREO_SPREAD <=
                COMB_LENGTH_CAP);
  static_assert(allpassLengths[0] * REVERB_MAX_RATE / 44100 + STEREO_SPREAD <= ALLPASS_LENGTH_CAP);
  // About −106 dB: the engine lifts the return by at most 1.4, which still
  // leaves it below −100 dBFS.
  static constexpr float TAIL_FLOOR = 5e-6f;
  // A tail's waveform crosses zero: it is only inaudible once it has stayed
  // below the floor for a while, longer than any of its periods.
  static constexpr float TAIL_HOLD_SECONDS = 0.1f;

  float combs[2][REVERB_COMBS][COMB_MEMORY];
  float allpasses[2][REVERB_ALLPASSES][ALLPASS_MEMORY];
  float combStore[2][REVERB_COMBS];  // low-pass state in each comb's feedback
  int combIndex[2][REVERB_COMBS];
  int allpassIndex[2][REVERB_ALLPASSES];
  DelayLine<PREDELAY_MEMORY> preLeft, preRight;
  float roomFeedback;
  float damp;
  float mix;
  float width;
  float predelay;  // samples
  int quiet;       // silent input samples in a row
  int tailHold;    // samples the tail still counts as audible; 0 once it fell below the floor
  // Delay lengths and the freeze point at the current sample rate, set per block.
  int combLengthNow[2][REVERB_COMBS];
  int allpassLengthNow[2][REVERB_ALLPASSES];
  int quietLimit;
  int tailHoldLimit;
  SettingsMemo<1> lengthsFor;  // the rate they were worked out for

  static int combLength(int comb, int side, float scale) {
    int length = static_cast<int>(static_cast<float>(combLengths[comb]) * scale);
    length += STEREO_SPREAD * side;
    return length < COMB_LENGTH_CAP ? length : COMB_LENGTH_CAP;
  }
  static int allpassLength(int allpass, int side, float scale) {
    int length = static_cast<int>(static_cast<float>(allpassLengths[allpass]) * scale);
    length += STEREO_SPREAD * side;
    return length < ALLPASS_LENGTH_CAP ? length : ALLPASS_LENGTH_CAP;
  }

  void set(float size, float newDamp, float newMix, float newWidth, float newPredelay) {
    roomFeedback = 0.7f + 0.28f * clampf(size, 0.0f, 1.0f);
    damp = 0.4f * clampf(newDamp, 0.0f, 1.0f);
    mix = newMix;
    width = newWidth;
    predelay = newPredelay;
    if (lengthsFor.same({sampleRate})) return;
    float scale = sampleRate / 44100.0f;
    for (int side = 0; side < 2; ++side) {
      for (int c = 0; c < REVERB_COMBS; ++c) combLengthNow[side][c] = combLength(c, side, scale);
      for (int a = 0; a < REVERB_ALLPASSES; ++a) {
        allpassLengthNow[side][a] = allpassLength(a, side, scale);
      }
    }
    quietLimit = truncInt(12.0f * sampleRate);
    tailHoldLimit = truncInt(TAIL_HOLD_SECONDS * sampleRate);
  }

  // All memories and read positions back to the start; the settings stay.
  void reset() {
    for (int side = 0; side < 2; ++side) {
      for (int c = 0; c < REVERB_COMBS; ++c) {
        for (float& x : combs[side][c]) x = 0.0f;
        combStore[side][c] = 0.0f;
        combIndex[side][c] = 0;
      }
      for (int a = 0; a < REVERB_ALLPASSES; ++a) {
        for (float& x : allpasses[side][a]) x = 0.0f;
        allpassIndex[side][a] = 0;
      }
    }
    preLeft.reset();
    preRight.reset();
    quiet = 0;
    tailHold = 0;
  }

  // The combs' low-passes keep any non-finite value they read. Scanning the
  // delay memories would cost more than the reverb itself: a value there shows
  // in the output once read, so the output has to be checked too.
  bool finite() const {
    return allFinite(combStore[0], REVERB_COMBS) && allFinite(combStore[1], REVERB_COMBS);
  }

  // The output reached the floor within the last TAIL_HOLD_SECONDS.
  bool tailAudible() const { return tailHold > 0; }

  void process(float& l, float& r) { processBlock(&l, &r, 1); }

  // process() for every sample of a block, in runs of samples that cannot
  // freeze: each delay line is then worked through a run at a time, with
  // contiguous reads and writes, instead of all 24 lines per sample.
  void processBlock(float* left, float* right, int frames) {
    if (mix < 0.001f) return;
    int n = 0;
    while (n < frames) {
      int run = samplesBeforeAFreeze();
      if (run == 0) {
        // Frozen while the input stays silent; a sample of input resumes it.
        if (silentInput(left[n], right[n])) {
          n += 1;
          continue;
        }
        run = 1;
      }
      run = minInt(minInt(run, frames - n), RUN_FRAMES);
      processRun(left + n, right + n, run);
      n += run;
    }
  }

  // The longest run processed at once (the size of its scratch buffers).
  static constexpr int RUN_FRAMES = 128;

  static int minInt(int a, int b) { return a < b ? a : b; }
  static bool silentInput(float l, float r) { return absf(l) + absf(r) < 1e-7f; }

  // How many samples from here on are processed whatever they hold: the
  // silence count cannot pass the limit within them, or the tail still counts
  // as audible through them (its hold falls by at most 1 a sample). 0 when the
  // next silent sample would freeze.
  int samplesBeforeAFreeze() const {
    int bySilence = quiet <= quietLimit ? quietLimit - quiet + 1 : 0;
    return bySilence > tailHold ? bySilence : tailHold;
  }

  // A ring of `length` entries read from `at` on: how many entries before it
  // wraps, and where it stands after `run` of them. A position at or beyond
  // the length (the rate went down) is used once, then the ring starts over.
  static int entriesBeforeWrap(int at, int length) { return length - at > 1 ? length - at : 1; }
  static int positionAfter(int at, int run, int length) { return at + run >= length ? 0 : at + run; }

  // `frames` (≤ RUN_FRAMES) samples in place, none of them frozen.
  void processRun(float* left, float* right, int frames) {
    float input[RUN_FRAMES];
    float wet[2][RUN_FRAMES];
    feed(left, right, input, frames);
    for (int side = 0; side < 2; ++side) {
      runCombs(side, input, wet[side], frames);
      runAllpasses(side, wet[side], frames);
    }
    addWet(left, right, wet[0], wet[1], frames);
  }

  // Counts silent input, writes the pre-delay lines and makes the mono feed.
  void feed(const float* left, const float* right, float* input, int frames) {
    // The count goes on through a silent run, else restarts after its last
    // sample of input: one pass that vectorises, and a look back from the end.
    u32 sounding = 0;
    for (int n = 0; n < frames; ++n) sounding |= silentInput(left[n], right[n]) ? 0u : 1u;
    if (sounding == 0) {
      quiet += frames;
    } else {
      int after = 0;
      while (silentInput(left[frames - 1 - after], right[frames - 1 - after])) after += 1;
      quiet = after;
    }
    if (predelay > 1.0f) {
      for (int n = 0; n < frames; ++n) {
        preLeft.push(left[n]);
        preRight.push(right[n]);
        input[n] = (preLeft.read(predelay) + preRight.read(predelay)) * 0.075f;
      }
      return;
    }
    preLeft.pushBlock(left, frames);
    preRight.pushBlock(right, frames);
    for (int n = 0; n < frames; ++n) input[n] = (left[n] + right[n]) * 0.075f;
  }

  // One side's eight combs over the input, their outputs summed in comb order
  // into `sum`. Feedback combs with a one-pole low-pass in the loop (the
  // damping); each entry is read and then rewritten in place. Four samples at
  // a time: each comb's four entries are one vector load, turned to one vector
  // per sample across four combs, so the low-passes (a chain from sample to
  // sample) run four combs per vector operation.
  void runCombs(int side, const float* input, float* sum, int frames) {
    static_assert(REVERB_COMBS == 8, "two vectors of four combs");
    const float keep = 1.0f - damp, fade = damp, feedback = roomFeedback;
    const Float4 keep4 = splat4(keep), fade4 = splat4(fade), feedback4 = splat4(feedback);
    int* at = combIndex[side];
    const int* length = combLengthNow[side];
    for (int done = 0; done < frames;) {
      int run = frames - done;
      for (int c = 0; c < REVERB_COMBS; ++c) run = minInt(run, entriesBeforeWrap(at[c], length[c]));
      float* m[REVERB_COMBS];
      for (int c = 0; c < REVERB_COMBS; ++c) m[c] = combs[side][c] + at[c];
      const float* x = input + done;
      float* out = sum + done;
      Float4 low = load4(combStore[side]), high = load4(combStore[side] + 4);
      int n = 0;
      for (; n + 4 <= run; n += 4) {
        Float4 c0 = load4(m[0] + n), c1 = load4(m[1] + n), c2 = load4(m[2] + n),
               c3 = load4(m[3] + n), c4 = load4(m[4] + n), c5 = load4(m[5] + n),
               c6 = load4(m[6] + n), c7 = load4(m[7] + n);
        store4(out + n, Float4{} + c0 + c1 + c2 + c3 + c4 + c5 + c6 + c7);
        Float4 feed = load4(x + n);
        Float4 a0, a1, a2, a3, b0, b1, b2, b3;
        transpose4(c0, c1, c2, c3, a0, a1, a2, a3);
        transpose4(c4, c5, c6, c7, b0, b1, b2, b3);
        combStep(a0, b0, low, high, lane4<0>(feed), keep4, fade4, feedback4);
        combStep(a1, b1, low, high, lane4<1>(feed), keep4, fade4, feedback4);
        combStep(a2, b2, low, high, lane4<2>(feed), keep4, fade4, feedback4);
        combStep(a3, b3, low, high, lane4<3>(feed), keep4, fade4, feedback4);
        transpose4(a0, a1, a2, a3, c0, c1, c2, c3);
        transpose4(b0, b1, b2, b3, c4, c5, c6, c7);
        store4(m[0] + n, c0), store4(m[1] + n, c1), store4(m[2] + n, c2), store4(m[3] + n, c3);
        store4(m[4] + n, c4), store4(m[5] + n, c5), store4(m[6] + n, c6), store4(m[7] + n, c7);
      }
      store4(combStore[side], low);
      store4(combStore[side] + 4, high);
      float* store = combStore[side];
      for (; n < run; ++n) {
        float total = 0.0f;
        for (int c = 0; c < REVERB_COMBS; ++c) {
          float o = m[c][n];
          store[c] = o * keep + store[c] * fade;
          m[c][n] = x[n] + store[c] * feedback;
          total += o;
        }
        out[n] = total;
      }
      for (int c = 0; c < REVERB_COMBS; ++c) at[c] = positionAfter(at[c], run, length[c]);
      done += run;
    }
  }

  // One sample of eight combs: `low` and `high` hold the low-passes of combs
  // 0–3 and 4–7; a and b come in as what the combs read and leave as what they
  // write back.
  KELO_INLINE static void combStep(Float4& a, Float4& b, Float4& low, Float4& high, Float4 x,
                                   Float4 keep, Float4 fade, Float4 feedback) {
    low = a * keep + low * fade;
    high = b * keep + high * fade;
    a = x + low * feedback;
    b = x + high * feedback;
  }

  // Diffusion: one side's all-passes in series, in place; no sample depends on
  // another within a run, so four go at once.
  void runAllpasses(int side, float* io, int frames) {
    int* at = allpassIndex[side];
    const int* length = allpassLengthNow[side];
    const Float4 half = splat4(0.5f);
    for (int done = 0; done < frames;) {
      int run = frames - done;
      for (int a = 0; a < REVERB_ALLPASSES; ++a) {
        run = minInt(run, entriesBeforeWrap(at[a], length[a]));
      }
      float* m[REVERB_ALLPASSES];
      for (int a = 0; a < REVERB_ALLPASSES; ++a) m[a] = allpasses[side][a] + at[a];
      float* y = io + done;
      int n = 0;
      for (; n + 4 <= run; n += 4) {
        Float4 x = load4(y + n);
        for (int a = 0; a < REVERB_ALLPASSES; ++a) {
          Float4 b = load4(m[a] + n);
          store4(m[a] + n, x + half * b);
          x = b - x;
        }
        store4(y + n, x);
      }
      for (; n < run; ++n) {
        float x = y[n];
        for (int a = 0; a < REVERB_ALLPASSES; ++a) {
          float b = m[a][n];
          m[a][n] = x + 0.5f * b;
          x = b - x;
        }
        y[n] = x;
      }
      for (int a = 0; a < REVERB_ALLPASSES; ++a) at[a] = positionAfter(at[a], run, length[a]);
      done += run;
    }
  }

  // Mid/side width, added to the inputs; the tail's hold restarts at every
  // sample that reaches the floor and runs down after the last one.
  void addWet(float* left, float* right, float* wetLeft, float* wetRight, int frames) {
    const float spread = width, level = mix;  // locals: the stores below cannot change them
    for (int n = 0; n < frames; ++n) {
      float mid = (wetLeft[n] + wetRight[n]) * 0.5f;
      float sideShare = spread * (wetLeft[n] - wetRight[n]) * 0.5f;
      wetLeft[n] = level * (mid + sideShare) * 0.42f;
      wetRight[n] = level * (mid - sideShare) * 0.42f;
      left[n] += wetLeft[n];
      right[n] += wetRight[n];
    }
    int after = 0;  // samples after the last one that reached the floor
    while (after < frames &&
           !(maxf(absf(wetLeft[frames - 1 - after]), absf(wetRight[frames - 1 - after])) >=
             TAIL_FLOOR)) {
      after += 1;
    }
    int from = after < frames ? tailHoldLimit : tailHold;
    tailHold = from > after ? from - after : 0;
  }
};

// Runs a stage over a block of stereo samples. The stage works on a local copy
// so its state stays in registers while the buffers are written; the result is
// the same as calling process sample by sample.
template <class Stage>
void processBlock(Stage& stage, float* left, float* right, int frames) {
  Stage local = stage;
  for (int i = 0; i < frames; ++i) local.process(left[i], right[i]);
  stage = local;
}

// One step of a biquad on both channels at once: lanes 0 and 1 hold left and
// right (the other two ride along unused), each lane as Biquad::tick computes it.
KELO_INLINE Float4 tickBoth(const Biquad& f, Float4 x, Float4& z1, Float4& z2) {
  Float4 y = splat4(f.b0) * x + z1;
  z1 = splat4(f.b1) * x - splat4(f.a1) * y + z2;
  z2 = splat4(f.b2) * x - splat4(f.a2) * y;
  return y;
}

// The equaliser over a block, both channels in one vector once no gain glides
// (while one glides, the coefficients change from sample to sample: process()).
inline void processBlock(Equalizer& equalizer, float* left, float* right, int frames) {
  Equalizer eq = equalizer;
  int i = 0;
  for (; i < frames && eq.active && (eq.lowDb.moving() || eq.highDb.moving()); ++i) {
    eq.process(left[i], right[i]);
  }
  if (i < frames && eq.active) {
    Float4 lowZ1{eq.low.z1L, eq.low.z1R, 0.0f, 0.0f}, lowZ2{eq.low.z2L, eq.low.z2R, 0.0f, 0.0f};
    Float4 midZ1{eq.mid.z1L, eq.mid.z1R, 0.0f, 0.0f}, midZ2{eq.mid.z2L, eq.mid.z2R, 0.0f, 0.0f};
    Float4 highZ1{eq.high.z1L, eq.high.z1R, 0.0f, 0.0f};
    Float4 highZ2{eq.high.z2L, eq.high.z2R, 0.0f, 0.0f};
    for (; i < frames; ++i) {
      Float4 x{left[i], right[i], 0.0f, 0.0f};
      x = tickBoth(eq.low, x, lowZ1, lowZ2);
      x = tickBoth(eq.mid, x, midZ1, midZ2);
      x = tickBoth(eq.high, x, highZ1, highZ2);
      left[i] = x[0];
      right[i] = x[1];
    }
    eq.low.z1L = lowZ1[0], eq.low.z1R = lowZ1[1], eq.low.z2L = lowZ2[0], eq.low.z2R = lowZ2[1];
    eq.mid.z1L = midZ1[0], eq.mid.z1R = midZ1[1], eq.mid.z2L = midZ2[0], eq.mid.z2R = midZ2[1];
    eq.high.z1L = highZ1[0], eq.high.z1R = highZ1[1];
    eq.high.z2L = highZ2[0], eq.high.z2R = highZ2[1];
  }
  equalizer = eq;
}

// Per-block settings from the rvSize and rvDamp parameters: full wet, full
// width, no pre-delay (the render loop scales the return by rvLevel).
inline void setReverb(Reverb& reverb, float rvSize, float rvDamp) {
  reverb.set(rvSize, rvDamp, 1.0f, 1.0f, 0.0f);
}

}  // namespace kelo
