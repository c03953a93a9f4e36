// The drum voices: how a hit sets up a pad's voice, and how a voice sounds.
#include "kelo.h"

namespace kelo {

namespace {

// Pad `slot`'s entry (named by pad 1's enumerator) read through the voice's
// modulation snapshot.
float padValue(const Drum& voice, int slot, int firstPadEntry) {
  return modulated(params, voice.mod, PARAM_INFO, firstPadEntry + INSTRUMENT_STRIDE * slot);
}

// Silences every other pad of the same choke group; a sounding one fades out
// over its bridge.
void chokeOthers(int slot) {
  int group = truncInt(params[P_k1Choke + INSTRUMENT_STRIDE * slot]);
  if (group == 0) return;
  for (int other = 0; other < SLOTS; ++other) {
    if (other != slot && truncInt(params[P_k1Choke + INSTRUMENT_STRIDE * other]) == group) {
      drums[other].choke = 0.0f;
      if (drums[other].active) drums[other].bridge.choked = true;
    }
  }
}

// Hand drums whose upper modes follow Color.
bool isHandDrum(int model) { return model == M_CONGA || model == M_BONGO || model == M_DJEMBE; }

// Voices peaking at most this cannot overflow the buses: eight of them add at
// most twice their peak to a sample, far below the largest float.
constexpr float BUS_SAFE_PEAK = 1e37f;

}  // namespace

void hit(int slot, float velocity) {
  Drum& voice = drums[slot];
  // Its memories ring into the new hit: a non-finite one would silence it.
  if (!voice.memoryFinite()) voice.clearMemory();
  // A sounding voice restarts from where its output is; a silent one just starts.
  voice.bridge.restarted = voice.active;
  voice.velocity = clampf(velocity, 0.0f, 1.0f);
  voice.random = random11();
  lastVelocity = voice.velocity;
  lastRandom = voice.random;
  updateMod(slot);

  int model = truncInt(clampf(params[P_k1Model + INSTRUMENT_STRIDE * slot], 0.0f, 18.0f));
  const ModelSpec& spec = MODELS[model];
  chokeOthers(slot);

  float tune = padValue(voice, slot, P_k1Tune);
  float decay = padValue(voice, slot, P_k1Decay);
  float tone = padValue(voice, slot, P_k1Tone);
  float color = padValue(voice, slot, P_k1Color);
  float snap = padValue(voice, slot, P_k1Snap);
  float noise = padValue(voice, slot, P_k1Noise);
  float bend = padValue(voice, slot, P_k1Bend);

  voice.color = clampf(color, 0.0f, 1.0f);
  voice.decay = decay;
  voice.model = model;
  voice.tone = clampf(tone, 0.0f, 1.0f);
  voice.snap = clampf(snap, 0.0f, 1.0f);

  // Tuning: the pad's Tune plus the key offset, with a random detune of ±0.4 %.
  float pitch = exp2f_((tune + transpose) / 12.0f);
  voice.baseHz = spec.baseHz * pitch * (1.0f + 0.004f * voice.random);

  float level = padValue(voice, slot, P_k1Level);
  float pan = padValue(voice, slot, P_k1Pan);
  float send = padValue(voice, slot, P_k1Send);
  voice.level = (0.35f + 0.65f * voice.velocity) * clampf(level, 0.0f, 1.0f);
  voice.pan = clampf(pan, -1.0f, 1.0f);
  voice.send = clampf(send, 0.0f, 1.0f);

  voice.bright = voice.tone * (0.6f + 0.4f * voice.velocity);
  voice.modeCount = spec.modeCount;
  float noiseAmount = clampf(noise, 0.0f, 1.0f);

  // Modes: Color spreads or squeezes the upper modes; their states ring on.
  for (int m = 0; m < voice.modeCount; ++m) {
    float gain = spec.gains[m];
    if (m >= 1) {
      gain *= 0.25f + 0.75f * voice.bright;
      if (isHandDrum(model)) gain *= voice.color + 0.4f;
    }
    float stretch = m == 0 ? 1.0f : 1.0f + (voice.color - 0.5f) * 0.12f * static_cast<float>(m);
    float decaySeconds = decay * spec.decays[m];
    if (model == M_TABLA) decaySeconds *= voice.color + 0.6f;
    voice.modes[m].set(voice.baseHz * spec.ratios[m] * stretch, decaySeconds, gain);
  }

  // Envelopes and layers.
  voice.time = 0.0f;
  voice.toneEnv = 1.0f;
  voice.tonePhase = 0.0f;
  for (float& phase : voice.metalPhase) phase = 0.0f;
  voice.metalEnv = 1.0f;
  voice.toneLevel = spec.tone;
  voice.metalLevel = spec.metal;
  voice.toneDecay = decay * spec.toneDecay;
  voice.noiseDecay = decay * spec.noiseDecay;
  voice.metalDecay = model == M_COWBELL ? 0.6f * decay : decay;
  voice.noiseEnv = model == M_SHAKER ? 0.0f : 1.0f;  // the shaker fades in

  // Pitch sweep; the udu sweeps up.
  voice.bendAmount = model == M_UDU ? -1.2f * bend : 3.0f * bend;
  voice.bendTime = spec.bendTime * (0.4f + 1.2f * voice.color);

  bool noisy = model == M_HAT || model == M_CYMBAL || model == M_SHAKER || model == M_CLAP;
  voice.noiseLevel = noisy ? spec.noise * (0.4f + 0.6f * noiseAmount) : spec.noise * 1.6f * noiseAmount;

  float centre =
      spec.noiseLow + (spec.noiseHigh - spec.noiseLow) * (0.2f + 0.8f * voice.bright);
  voice.noiseFilter.set(centre, model == M_CLAP ? SVF_DAMPING_CLAP : SVF_DAMPING);
  voice.metalFilter.set(centre, SVF_DAMPING);

  // Strike.
  voice.exciter = 1.0f + voice.snap;
  voice.burstEnv = 1.0f;

  // Clap: 3, 4 or 5 re-strikes by Color.
  voice.clapBurst = model == M_CLAP ? 3 + truncInt(2.0f * voice.color) : 0;
  voice.clapTimer = 0.0f;

  // Sample playback: no detune, one octave of sweep per unit of Bend.
  voice.sampleEnv = model == M_SAMPLE ? 1.0f : 0.0f;
  voice.samplePosition = 0.0f;
  voice.sampleStep = pitch * (static_cast<float>(PAD_SAMPLE_RATE) / sampleRate);
  if (model == M_SAMPLE) {
    voice.bendTime = 0.05f;
    voice.bendAmount = bend;
  }

  // Pan and send act on the buses, past the check of the voice's output: a
  // voice with a NaN there does not start.
  voice.active = isFinite(voice.pan + voice.send);
  voice.choke = 1.0f;
  voice.quietFrames = 0;
}

// One interpolated sample of the pad's recording; ends the sample layer at the
// recording's end or when the block is unusable.
float readPadSample(int slot, Drum& voice, int frame) {
  const float* block = padSamples[slot];
  int count = truncInt(block[0]);
  int j = truncInt(voice.samplePosition);
  if (count > PAD_SAMPLE_FRAMES || j < 0 || j + 1 >= count) {
    voice.sampleEnv = 0.0f;
    return 0.0f;
  }
  const float* samples = block + 1;
  float value = samples[j] + (samples[j + 1] - samples[j]) * (voice.samplePosition - static_cast<float>(j));

  float ratio;
  if (frame % 8 == 0) {
    ratio = voice.bendAmount == 0.0f
                ? 1.0f
                : exp2f_(voice.bendAmount * exp2f_(-1.4427f * voice.time / voice.bendTime));
    voice.tonePitch = ratio;
  } else {
    ratio = voice.tonePitch;
  }
  voice.samplePosition += voice.sampleStep * ratio;
  return voice.sampleEnv * value;
}

namespace {

// The first `N` resonators of a voice (N ≤ 8), four to a vector, held in
// locals through a chunk: modes 0-3 in `low`, 4-7 in `high`. Plain members,
// no arrays of vectors, so every build keeps them in registers.
template <int N>
struct ModeLanes {
  struct Lanes {
    Float4 y1 = {}, y2 = {}, a1 = {}, a2 = {}, gain = {};

    // Resonator::process on each lane.
    Float4 process(float x) {
      Float4 y = gain * x + a1 * y1 - a2 * y2;
      y2 = y1;
      y1 = y;
      return y;
    }
  };
  Lanes low, high;

  explicit ModeLanes(const Resonator* modes) {
    for (int m = 0; m < N; ++m) {
      Lanes& lanes = m < 4 ? low : high;
      lanes.y1[m % 4] = modes[m].y1;
      lanes.y2[m % 4] = modes[m].y2;
      lanes.a1[m % 4] = modes[m].a1;
      lanes.a2[m % 4] = modes[m].a2;
      lanes.gain[m % 4] = modes[m].gain;
    }
  }

  void store(Resonator* modes) const {
    for (int m = 0; m < N; ++m) {
      const Lanes& lanes = m < 4 ? low : high;
      modes[m].y1 = lanes.y1[m % 4];
      modes[m].y2 = lanes.y2[m % 4];
    }
  }

  // Every mode's output; their sum in mode order, from 0.
  float ring(float x) {
    Float4 y = low.process(x);
    float sum = 0.0f;
    sum += y[0];
    if constexpr (N >= 2) sum += y[1];
    if constexpr (N >= 3) sum += y[2];
    if constexpr (N >= 4) sum += y[3];
    if constexpr (N >= 5) {
      Float4 z = high.process(x);
      sum += z[0];
      if constexpr (N >= 6) sum += z[1];
      if constexpr (N >= 7) sum += z[2];
      if constexpr (N >= 8) sum += z[3];
    }
    return sum;
  }
};

// −1 in each lane where fract(phase) < 0.5f. A partial's phase starts at 0
// and only grows (every step is a positive frequency over the rate), so its
// floor is its truncation.
Int4 firstHalf(Float4 phase) {
  Float4 fraction = phase - __builtin_convertvector(__builtin_convertvector(phase, Int4), Float4);
  return fraction < 0.5f;
}

// The cowbell's two or the six square-wave partials (+1 in the first half of
// each cycle, −1 in the second), each phase advanced by its step first: 0-3
// in `low`, 4 and 5 in the first lanes of `high`. Their sum in any order is
// the same small whole number, so it is counted.
template <int N>
struct SquareLanes {
  static_assert(N == 2 || N == 6);
  Float4 low = {}, lowStep = {}, high = {}, highStep = {};

  SquareLanes(const float* phases, const float* steps) {
    for (int k = 0; k < N; ++k) {
      (k < 4 ? low : high)[k % 4] = phases[k];
      (k < 4 ? lowStep : highStep)[k % 4] = steps[k];
    }
  }

  void store(float* phases) const {
    for (int k = 0; k < N; ++k) phases[k] = (k < 4 ? low : high)[k % 4];
  }

  float sum() {
    constexpr Int4 FIRST_TWO = {-1, -1, 0, 0};
    low += lowStep;
    Int4 up = firstHalf(low);
    if constexpr (N == 2) {
      up &= FIRST_TWO;
    } else {
      high += highStep;
      up += firstHalf(high) & FIRST_TWO;
    }
    int count = -(up[0] + up[1] + up[2] + up[3]);
    return static_cast<float>(2 * count - N);
  }
};

// The metal's filter in lane 0 and the noise's in lane 1, both high-pass
// (hats, cymbals) or both band-pass (the cowbell): Svf::process's sums on
// both at once. A lane whose layer has ended keeps its state as it is.
template <int TYPE>
struct SvfPair {
  Float4 ic1, ic2, a1, a2, a3, k;

  SvfPair(const Svf& metal, const Svf& noise)
      : ic1{metal.ic1, noise.ic1, 0.0f, 0.0f},
        ic2{metal.ic2, noise.ic2, 0.0f, 0.0f},
        a1{metal.a1, noise.a1, 0.0f, 0.0f},
        a2{metal.a2, noise.a2, 0.0f, 0.0f},
        a3{metal.a3, noise.a3, 0.0f, 0.0f},
        k{metal.k, noise.k, 0.0f, 0.0f} {}

  void store(Svf& metal, Svf& noise) const {
    metal.ic1 = ic1[0];
    metal.ic2 = ic2[0];
    noise.ic1 = ic1[1];
    noise.ic2 = ic2[1];
  }

  // `on`: −1 in the lanes that step.
  Float4 process(Float4 x, Int4 on) {
    Float4 d = x - ic2;
    Float4 band = a1 * ic1 + a2 * d;
    Float4 low = ic2 + a2 * ic1 + a3 * d;
    ic1 = pick(on, 2.0f * band - ic1, ic1);
    ic2 = pick(on, 2.0f * low - ic2, ic2);
    return TYPE == SVF_HIGH_PASS ? x - k * band - low : k * band;
  }

  static Float4 pick(Int4 mask, Float4 yes, Float4 no) {
    Int4 bits = (__builtin_bit_cast(Int4, yes) & mask) | (__builtin_bit_cast(Int4, no) & ~mask);
    return __builtin_bit_cast(Float4, bits);
  }
};

// The layers a model sounds, fixed per model so its loop tests for no others.
enum ToneKind : int { TONE_NONE, TONE_SINE, TONE_TRIANGLE };
enum MetalKind : int { METAL_NONE, METAL_COWBELL, METAL_HIGH_PASS, METAL_PLAIN };
enum NoiseKind : int { NOISE_NONE, NOISE_HIGH_PASS, NOISE_BAND_PASS, NOISE_SHAKER, NOISE_CLAP };

// A voice's way onto the buses through a chunk, and what it leaves there.
struct BusOutput {
  float* left;
  float* right;
  float* send;
  float toLeft, toRight, toSend;  // the voice's output to each bus
  float bridgeGain, bridgeFall;   // the bridge's fade, 1 … 0
  float leftStep, rightStep, sendStep;
  float lastLeft, lastRight, lastSend;
  float peak;
  int quiet;  // output samples in a row below QUIET_LEVEL
};

// The peak of a piece of a voice's output over the peak so far, as
// `peak = maxf(peak, absf(x))` sample by sample gives it wherever it is seen:
// the peak only counts once it is past BUS_SAFE_PEAK (or NaN), and then it is
// kept. So the magnitudes' bits go first, four at a time: for magnitudes the
// larger float has the larger bits, and NaN's are larger than any number's.
// Only a piece with one past BUS_SAFE_PEAK takes the loop sample by sample (a
// NaN there counts only on the last sample, as the render loop expects). The
// quicker way may give +0 where the loop gives −0, which nothing tells apart.
float peakOf(float peak, const float* out, int frames) {
  constexpr int SAFE_BITS = __builtin_bit_cast(int, BUS_SAFE_PEAK);
  if (peak <= BUS_SAFE_PEAK) {
    const Int4 magnitudeMask = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    Int4 largest = {};
    int j = 0;
    for (; j + 4 <= frames; j += 4) {
      Int4 bits = __builtin_bit_cast(Int4, load4(out + j)) & magnitudeMask;
      Int4 larger = bits > largest;
      largest = (bits & larger) | (largest & ~larger);
    }
    int most = largest[0];
    for (int k = 1; k < 4; ++k) most = largest[k] > most ? largest[k] : most;
    for (; j < frames; ++j) {
      int bits = __builtin_bit_cast(int, out[j]) & 0x7fffffff;
      most = bits > most ? bits : most;
    }
    if (most <= SAFE_BITS) return maxf(peak, __builtin_bit_cast(float, most));
  }
  for (int j = 0; j < frames; ++j) peak = maxf(peak, absf(out[j]));
  return peak;
}

// Adds a piece of a voice's output (`frames` samples from `start`) to the
// buses, with the bridge's steps while it fades; the same sums per sample as
// one loop over everything, four samples at a time once the bridge has faded.
void addToBuses(BusOutput& bus, const float* out, int start, int frames) {
  float* left = bus.left + start;
  float* right = bus.right + start;
  float* send = bus.send + start;
  const float toLeft = bus.toLeft, toRight = bus.toRight, toSend = bus.toSend;
  int i = 0;
  // Bridge, on the buses: a new level, pan or send, or a choke's cut.
  for (; i < frames && bus.bridgeGain > 0.0f; ++i) {
    bus.lastLeft = toLeft * out[i] + bus.leftStep * bus.bridgeGain;
    bus.lastRight = toRight * out[i] + bus.rightStep * bus.bridgeGain;
    bus.lastSend = toSend * out[i] + bus.sendStep * bus.bridgeGain;
    bus.bridgeGain = maxf(bus.bridgeGain - bus.bridgeFall, 0.0f);
    left[i] += bus.lastLeft;
    right[i] += bus.lastRight;
    send[i] += bus.lastSend;
  }
  if (i < frames) {
    // The three buses are separate arrays: each output sample is read once.
    const Float4 toLeft4 = splat4(toLeft), toRight4 = splat4(toRight), toSend4 = splat4(toSend);
    int j = i;
    for (; j + 4 <= frames; j += 4) {
      const Float4 o = load4(out + j);
      store4(left + j, load4(left + j) + toLeft4 * o);
      store4(right + j, load4(right + j) + toRight4 * o);
      store4(send + j, load4(send + j) + toSend4 * o);
    }
    for (; j < frames; ++j) {
      left[j] += toLeft * out[j];
      right[j] += toRight * out[j];
      send[j] += toSend * out[j];
    }
    bus.lastLeft = toLeft * out[frames - 1];
    bus.lastRight = toRight * out[frames - 1];
    bus.lastSend = toSend * out[frames - 1];
  }
  bus.peak = peakOf(bus.peak, out, frames);
  // The quiet run: the samples after the last one at or above QUIET_LEVEL
  // (or NaN), or all of them on top of the run so far.
  int loud = frames - 1;
  while (loud >= 0 && absf(out[loud]) < QUIET_LEVEL) --loud;
  bus.quiet = loud < 0 ? bus.quiet + frames : frames - 1 - loud;
}

// One voice's chunk with the layers `MODES` resonators, `TONE`, `METAL`,
// `NOISE` and, with `SAMPLE`, the pad's recording.
template <int MODES, int TONE, int METAL, int NOISE, bool SAMPLE>
void renderLayers(int slot, float* left, float* right, float* send, int frames) {
  Drum& voice = drums[slot];
  const ModelSpec& spec = MODELS[voice.model];
  const float rate = sampleRate;

  // Per-chunk constants.
  const float noiseCoef = decayCoef(voice.noiseDecay);
  const float metalCoef = decayCoef(voice.metalDecay);
  const float toneCoef = decayCoef(voice.toneDecay);
  const float burstCoef = exp2f_(-9.97f / (0.004f * rate));
  const float sampleFade = exp2f_(-9.97f / (SAMPLE_FADE_SECONDS * rate));
  const float dt = 1.0f / rate;
  const float lowCoef = 0.05f + 0.9f * voice.bright;
  const float panRight = 0.5f + 0.5f * voice.pan;
  const float panLeft = 1.0f - panRight;
  const float gain = MODEL_GAIN[voice.model];
  const float snap = voice.snap;
  const float bright = voice.bright;
  const float outGain = voice.level;  // times choke and the model gain per sample
  const float choke = voice.choke;
  const float sendAmount = voice.send;
  const float baseHz = voice.baseHz;
  const float bendAmount = voice.bendAmount;
  const float bendTime = voice.bendTime;
  const float toneLevel = voice.toneLevel;
  const float metalLevel = voice.metalLevel;
  const float noiseLevel = voice.noiseLevel;
  const float decay = voice.decay;
  const int quietRun = truncInt(QUIET_SECONDS * rate);
  const float bridgeFall = 1.0f / (BRIDGE_SECONDS * rate);

  // Metal partials: the cowbell's two fixed ratios, or six spread by Color.
  constexpr bool cowbell = METAL == METAL_COWBELL;
  constexpr int partials = cowbell ? 2 : 6;
  const float metalGain = cowbell ? 0.35f : 0.16f;
  const float spread = 0.85f + 0.3f * voice.color;
  float metalStep[6] = {};
  for (int k = 0; k < partials; ++k) {
    float ratio = cowbell ? (k == 0 ? 1.0f : 1.48f) : 1.0f + (METAL_RATIOS[k] - 1.0f) * spread;
    metalStep[k] = baseHz * ratio * dt;
  }
  const float shakerAttack = 0.004f + 0.03f * (1.0f - voice.snap);
  const float clapGap = 0.009f + 0.006f * voice.color;
  const float shakerOpen = 0.3f + 0.7f * voice.color;

  // The voice's running state lives in locals through the chunk (the output
  // buffers could alias it otherwise) and is stored back after.
  float time = voice.time;
  float exciter = voice.exciter;
  float burstEnv = voice.burstEnv;
  float toneEnv = voice.toneEnv;
  float tonePhase = voice.tonePhase;
  float tonePitch = voice.tonePitch;
  float metalEnv = voice.metalEnv;
  float noiseEnv = voice.noiseEnv;
  float clapTimer = voice.clapTimer;
  int clapBurst = voice.clapBurst;
  float outLow = voice.outLow;
  ModeLanes<MODES> modes(voice.modes);
  SquareLanes<partials> metalPartials(voice.metalPhase, metalStep);
  Svf noiseFilter = voice.noiseFilter;
  Svf metalFilter = voice.metalFilter;
  u32 noiseState = randomState;

  // The filters of the metal and of a plain noise layer: one step for both
  // where both are filtered (they are then of the same kind).
  constexpr int METAL_FILTER = METAL == METAL_HIGH_PASS ? SVF_HIGH_PASS : SVF_BAND_PASS;
  constexpr int NOISE_FILTER = NOISE == NOISE_HIGH_PASS ? SVF_HIGH_PASS : SVF_BAND_PASS;
  constexpr bool pairedFilters = (METAL == METAL_HIGH_PASS || METAL == METAL_COWBELL) &&
                                 (NOISE == NOISE_HIGH_PASS || NOISE == NOISE_BAND_PASS);
  static_assert(!pairedFilters || METAL_FILTER == NOISE_FILTER);
  SvfPair<METAL_FILTER> filters(metalFilter, noiseFilter);

  // The metal after its filter; what a restart cuts goes into `cut`.
  float cut = 0.0f;
  auto mixMetal = [&cut](float metal, float filtered) {
    if constexpr (METAL == METAL_HIGH_PASS) return 1.6f * filtered;
    if constexpr (METAL == METAL_COWBELL) {
      cut += 0.3f * metal;  // the filtered part rings on in the filter's memory
      return 0.3f * metal + 2.2f * filtered;
    }
    cut += metal;
    return metal;
  };

  // A restart or a choke since the last sample starts a bridge over its
  // step; the voice's last state, as its new settings would put it out:
  Bridge& bridge = voice.bridge;
  if (bridge.due()) {
    float last = gain * choke * outGain * (0.7f * outLow + 0.3f * bright * bridge.lastBody) * 0.6f;
    bridge.start(2.0f * panLeft * last, 2.0f * panRight * last, sendAmount * last);
  }
  float bridgeGain = bridge.gain;
  const float bodyStep = bridge.body;
  BusOutput bus = {left, right, send,
                   2.0f * panLeft, 2.0f * panRight, sendAmount,
                   bridgeGain, bridgeFall,
                   bridge.left, bridge.right, bridge.send,
                   bridge.lastLeft, bridge.lastRight, bridge.lastSend,
                   0.0f, voice.quietFrames};
  float lastCut = bridge.lastCut;
  float lastBody = bridge.lastBody;

  // The voice's output, a block at a time (tests render longer chunks).
  float out[BLOCK_SIZE];
  for (int start = 0; start < frames; start += BLOCK_SIZE) {
    const int end = frames - start < BLOCK_SIZE ? frames : start + BLOCK_SIZE;
    for (int i = start; i < end; ++i) {
      time += dt;

      // Strike: one sample of height 1 + Snap, and a 4 ms noise burst.
      float excite = 0.0f;
      if (exciter > 0.0f) {
        excite = exciter;
        exciter = 0.0f;
      }
      float r = random11(noiseState);
      float burst = 0.0f;
      if (burstEnv > 0.0f) {
        burst = r * burstEnv * (snap + 0.3f);
        burstEnv *= burstCoef;
        if (burstEnv < 1e-6f) burstEnv = 0.0f;
      }

      // Body: the modal resonators.
      float body = 0.0f;
      if constexpr (MODES >= 1) body = modes.ring(0.35f * burst + excite);

      // The layers a restart cuts and starts again from nothing (the
      // recording, the tone, unfiltered metal) also add up in `cut`, which a
      // bridge carries on from.
      cut = 0.0f;

      // The pad's recording, held for Decay seconds and then faded out.
      if constexpr (SAMPLE) {
        if (voice.sampleEnv > 0.0f) {
          voice.time = time;  // read by the playback ratio
          float recording = readPadSample(slot, voice, i);
          body += recording;
          cut += recording;
          if (time > decay) {
            voice.sampleEnv *= sampleFade;
            if (voice.sampleEnv < 1e-5f) voice.sampleEnv = 0.0f;
          }
        }
      }

      // Tone: a swept oscillator, pitch refreshed every eighth sample.
      if constexpr (TONE != TONE_NONE) {
        if (toneEnv > 0.0f) {
          if (i % 8 == 0) {
            tonePitch =
                baseHz * exp2f_(bendAmount * exp2f_(-1.4427f * time / (bendTime + 0.0001f)));
          }
          tonePhase += tonePitch * dt;
          if (tonePhase >= 1.0f) tonePhase -= 1.0f;
          float wave = TONE == TONE_TRIANGLE ? triangleOf(tonePhase) : sin01(tonePhase);
          float tone = toneEnv * wave * toneLevel;
          body += tone;
          cut += tone;
          toneEnv *= toneCoef;
          if (toneEnv < 1e-6f) toneEnv = 0.0f;
        }
      }

      // Metal: square-wave partials, high-passed for hats and cymbals,
      // band-passed for the cowbell; where the noise is filtered too, the
      // metal's filter steps with the noise's, in the noise's turn below.
      bool metalOn = false;
      float metal = 0.0f;
      if constexpr (METAL != METAL_NONE) {
        metalOn = metalEnv > 0.0f;
        if (metalOn) {
          metal = metalPartials.sum() * metalLevel * metalGain * metalEnv;
          metalEnv *= metalCoef;
          if (metalEnv < 1e-6f) metalEnv = 0.0f;
          if constexpr (METAL == METAL_PLAIN) {
            body += mixMetal(metal, 0.0f);
          } else if constexpr (!pairedFilters) {
            body += mixMetal(metal, metalFilter.process(metal, METAL_FILTER));
          }
        }
      }

      // Noise.
      if constexpr (NOISE == NOISE_SHAKER) {
        // Fades in, then grains gated by a repeatable draw every 0.25 ms.
        if (time < shakerAttack) {
          noiseEnv = time / shakerAttack;
        } else {
          noiseEnv *= noiseCoef;
        }
        float band = noiseFilter.process(random11(noiseState), SVF_BAND_PASS);
        u32 grain = static_cast<u32>(time * 4000.0f);
        float g = random01(grain, static_cast<u32>(slot), 7, 1);
        float gate = g < shakerOpen ? 1.0f : 0.3f;
        body += gate * noiseLevel * noiseEnv * band * 1.8f;
      } else if constexpr (NOISE == NOISE_CLAP) {
        // One strike at the hit and 3 to 5 re-strikes 9-15 ms apart.
        clapTimer += dt;
        float coef = noiseCoef;
        if (clapBurst >= 1) {
          coef = 0.9985f;
          if (clapTimer > clapGap) {
            clapTimer = 0.0f;
            noiseEnv = 1.0f;
            clapBurst -= 1;
            coef = clapBurst == 0 ? noiseCoef : 0.9985f;
          }
        }
        float env = noiseEnv;
        noiseEnv = env * coef;
        float band = noiseFilter.process(random11(noiseState), SVF_BAND_PASS);
        body += noiseLevel * env * band * 2.2f;
      } else if constexpr (NOISE != NOISE_NONE) {
        float noise = random11(noiseState);
        const bool noiseOn = noiseEnv > 0.0f;
        float filtered = 0.0f;
        if constexpr (pairedFilters) {
          Int4 stepping = {metalOn ? -1 : 0, noiseOn ? -1 : 0, 0, 0};
          Float4 both = filters.process(Float4{metal, noise, 0.0f, 0.0f}, stepping);
          if (metalOn) body += mixMetal(metal, both[0]);
          filtered = both[1];
        } else if (noiseOn) {
          filtered = noiseFilter.process(noise, NOISE_FILTER);
        }
        if (noiseOn) {
          body += noiseEnv * filtered * noiseLevel;
          noiseEnv *= noiseCoef;
          if (noiseEnv < 1e-6f) noiseEnv = 0.0f;
        }
      }

      // Click.
      body += spec.snap * burst * snap;

      // Bridge, in the body: the cut layers' last value fades out (and on
      // the buses, in addToBuses, from the same gain).
      if (bridgeGain > 0.0f) {
        body += bodyStep * bridgeGain;
        cut += bodyStep * bridgeGain;
        bridgeGain = maxf(bridgeGain - bridgeFall, 0.0f);
      }
      lastCut = cut;
      lastBody = body;

      // Bright sounds keep more of the raw body, dark ones mostly the smoothed one.
      outLow += (body - outLow) * lowCoef;
      out[i - start] = gain * choke * outGain * (0.7f * outLow + 0.3f * bright * body) * 0.6f;
    }
    addToBuses(bus, out, start, end - start);
  }

  randomState = noiseState;
  voice.time = time;
  voice.exciter = exciter;
  voice.burstEnv = burstEnv;
  voice.toneEnv = toneEnv;
  voice.tonePhase = tonePhase;
  if (toneLevel > 0.0f) voice.tonePitch = tonePitch;  // the sample layer keeps its own ratio there
  voice.metalEnv = metalEnv;
  voice.noiseEnv = noiseEnv;
  voice.clapTimer = clapTimer;
  voice.clapBurst = clapBurst;
  voice.outLow = outLow;
  modes.store(voice.modes);
  if constexpr (METAL != METAL_NONE) metalPartials.store(voice.metalPhase);
  if constexpr (pairedFilters) filters.store(metalFilter, noiseFilter);
  voice.noiseFilter = noiseFilter;
  voice.metalFilter = metalFilter;
  bridge.gain = bus.bridgeGain;
  bridge.lastCut = lastCut;
  bridge.lastBody = lastBody;
  bridge.lastLeft = bus.lastLeft;
  bridge.lastRight = bus.lastRight;
  bridge.lastSend = bus.lastSend;

  // A NaN or an infinity in the output stays in the peak (outLow keeps a NaN
  // to the chunk's last sample), and so does a peak high enough to overflow
  // the buses: the render loop sees to the voice and the buses.
  if (!(bus.peak <= BUS_SAFE_PEAK)) {
    voice.riskPeak = bus.peak;
    busesAtRisk = true;
  }

  // A voice ends once it has stayed quiet, whatever the sizes of the chunks
  // that rendered it, and its bridge has faded; a sample still playing is
  // never cut for it.
  voice.quietFrames = bus.quiet < quietRun ? bus.quiet : quietRun;
  if (time > 0.05f && bus.quiet >= quietRun && bridge.gain <= 0.0f &&
      (voice.sampleEnv <= 0.0f || voice.choke < 0.0001f)) {
    voice.active = false;
  }
}

// A model's chunk: its layers picked at compile time from its entry in MODELS.
// A noise layer turned down to nothing is skipped (its draws too, as before).
template <int MODEL>
void renderModel(int slot, float* left, float* right, float* send, int frames) {
  constexpr const ModelSpec& spec = MODELS[MODEL];
  constexpr int tone = spec.tone <= 0.0f      ? TONE_NONE
                       : MODEL == M_SNARE     ? TONE_TRIANGLE
                                              : TONE_SINE;
  constexpr bool hatLike = MODEL == M_HAT || MODEL == M_CYMBAL;
  constexpr int metal = spec.metal <= 0.0f    ? METAL_NONE
                        : MODEL == M_COWBELL  ? METAL_COWBELL
                        : hatLike             ? METAL_HIGH_PASS
                                              : METAL_PLAIN;
  constexpr int noise = MODEL == M_SHAKER                 ? NOISE_SHAKER
                        : MODEL == M_CLAP                 ? NOISE_CLAP
                        : MODEL == M_SNARE || hatLike     ? NOISE_HIGH_PASS
                                                          : NOISE_BAND_PASS;
  constexpr bool sample = MODEL == M_SAMPLE;  // only a sample voice's recording plays
  // noiseLevel scales spec.noise: never above 0 where that is 0.
  if (spec.noise > 0.0f && drums[slot].noiseLevel > 0.0f) {
    renderLayers<spec.modeCount, tone, metal, noise, sample>(slot, left, right, send, frames);
  } else {
    renderLayers<spec.modeCount, tone, metal, NOISE_NONE, sample>(slot, left, right, send, frames);
  }
}

using RenderModel = void (*)(int slot, float* left, float* right, float* send, int frames);
constexpr RenderModel RENDER_MODEL[MODEL_COUNT] = {
    renderModel<M_KICK>,    renderModel<M_SNARE>,  renderModel<M_TOM>,      renderModel<M_CONGA>,
    renderModel<M_BONGO>,   renderModel<M_TABLA>,  renderModel<M_DJEMBE>,   renderModel<M_WOOD>,
    renderModel<M_COWBELL>, renderModel<M_BELL>,   renderModel<M_HAT>,      renderModel<M_CYMBAL>,
    renderModel<M_SHAKER>,  renderModel<M_CLAP>,   renderModel<M_RIM>,      renderModel<M_TAIKO>,
    renderModel<M_UDU>,     renderModel<M_TRIANGLE>, renderModel<M_SAMPLE>,
};
// A model added without a loop of its own would call null.
static_assert([] {
  for (RenderModel render : RENDER_MODEL)
    if (render == nullptr) return false;
  return true;
}());

}  // namespace

void renderDrums(float* left, float* right, float* send, int frames) {
  for (int slot = 0; slot < SLOTS; ++slot) {
    if (drums[slot].active) RENDER_MODEL[drums[slot].model](slot, left, right, send, frames);
  }
}

}  // namespace kelo
