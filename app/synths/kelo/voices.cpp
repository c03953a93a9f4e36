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

// A square wave: +1 in the first half of each cycle, −1 in the second.
float square(float phase) { return fract(phase) < 0.5f ? 1.0f : -1.0f; }

// The sum of `N` square-wave partials, each phase advanced by its step first.
template <int N>
float squareSum(float (&phase)[6], const float (&step)[6]) {
  float sum = 0.0f;
  for (int k = 0; k < N; ++k) {
    phase[k] += step[k];
    sum += square(phase[k]);
  }
  return sum;
}

void renderDrum(int slot, float* left, float* right, float* send, int frames) {
  Drum& voice = drums[slot];
  const ModelSpec& spec = MODELS[voice.model];
  const int model = voice.model;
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
  const float gain = MODEL_GAIN[model];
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
  const int modeCount = voice.modeCount;
  const int quietRun = truncInt(QUIET_SECONDS * rate);
  const float bridgeFall = 1.0f / (BRIDGE_SECONDS * rate);

  // Metal partials: the cowbell's two fixed ratios, or six spread by Color.
  const bool cowbell = model == M_COWBELL;
  const float metalGain = cowbell ? 0.35f : 0.16f;
  const int partials = cowbell ? 2 : 6;
  const float spread = 0.85f + 0.3f * voice.color;
  float metalStep[6] = {};
  for (int k = 0; k < partials; ++k) {
    float ratio = cowbell ? (k == 0 ? 1.0f : 1.48f) : 1.0f + (METAL_RATIOS[k] - 1.0f) * spread;
    metalStep[k] = baseHz * ratio * dt;
  }
  const bool metalHighPass = model == M_HAT || model == M_CYMBAL;
  const int noiseType = (model == M_SNARE || model == M_HAT || model == M_CYMBAL)
                            ? SVF_HIGH_PASS
                            : SVF_BAND_PASS;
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
  float metalPhase[6];
  for (int k = 0; k < 6; ++k) metalPhase[k] = voice.metalPhase[k];
  Svf noiseFilter = voice.noiseFilter;
  Svf metalFilter = voice.metalFilter;

  u32 noiseState = randomState;
  float peak = 0.0f;
  int quiet = voice.quietFrames;
  // A restart or a choke since the last sample starts a bridge over its
  // step; the voice's last state, as its new settings would put it out:
  if (voice.bridge.due()) {
    float last =
        gain * choke * outGain * (0.7f * outLow + 0.3f * bright * voice.bridge.lastBody) * 0.6f;
    voice.bridge.start(2.0f * panLeft * last, 2.0f * panRight * last, sendAmount * last);
  }
  float bridgeGain = voice.bridge.gain;
  const float bodyStep = voice.bridge.body;
  const float leftStep = voice.bridge.left, rightStep = voice.bridge.right,
              sendStep = voice.bridge.send;
  float lastCut = voice.bridge.lastCut;
  float lastBody = voice.bridge.lastBody;
  float lastLeft = voice.bridge.lastLeft, lastRight = voice.bridge.lastRight,
        lastSend = voice.bridge.lastSend;

  for (int i = 0; i < frames; ++i) {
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
    if (modeCount >= 1) {
      float x = 0.35f * burst + excite;
      for (int m = 0; m < modeCount; ++m) body += voice.modes[m].process(x);
    }

    // The layers a restart cuts and starts again from nothing (the recording,
    // the tone, unfiltered metal) also add up in `cut`, which a bridge carries
    // on from.
    float cut = 0.0f;

    // The pad's recording, held for Decay seconds and then faded out.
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

    // Tone: a swept oscillator, pitch refreshed every eighth sample.
    if (toneLevel > 0.0f && toneEnv > 0.0f) {
      if (i % 8 == 0) {
        tonePitch = baseHz * exp2f_(bendAmount * exp2f_(-1.4427f * time / (bendTime + 0.0001f)));
      }
      tonePhase += tonePitch * dt;
      if (tonePhase >= 1.0f) tonePhase -= 1.0f;
      float wave = model == M_SNARE ? triangleOf(tonePhase) : sin01(tonePhase);
      float tone = toneEnv * wave * toneLevel;
      body += tone;
      cut += tone;
      toneEnv *= toneCoef;
      if (toneEnv < 1e-6f) toneEnv = 0.0f;
    }

    // Metal: square-wave partials, high-passed for hats and cymbals,
    // band-passed for the cowbell.
    if (metalLevel > 0.0f && metalEnv > 0.0f) {
      float metal = cowbell ? squareSum<2>(metalPhase, metalStep) : squareSum<6>(metalPhase, metalStep);
      metal = metal * metalLevel * metalGain * metalEnv;
      metalEnv *= metalCoef;
      if (metalEnv < 1e-6f) metalEnv = 0.0f;
      if (metalHighPass) {
        metal = 1.6f * metalFilter.process(metal, SVF_HIGH_PASS);
      } else if (cowbell) {
        cut += 0.3f * metal;  // the filtered part rings on in the filter's memory
        metal = 0.3f * metal + 2.2f * metalFilter.process(metal, SVF_BAND_PASS);
      } else {
        cut += metal;
      }
      body += metal;
    }

    // Noise.
    if (noiseLevel > 0.0f) {
      if (model == M_SHAKER) {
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
      } else if (model == M_CLAP) {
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
      } else {
        float noise = random11(noiseState);
        if (noiseEnv > 0.0f) {
          float out = noiseFilter.process(noise, noiseType);
          body += noiseEnv * out * noiseLevel;
          noiseEnv *= noiseCoef;
          if (noiseEnv < 1e-6f) noiseEnv = 0.0f;
        }
      }
    }

    // Click.
    body += spec.snap * burst * snap;

    // Bridge, in the body: the cut layers' last value fades out.
    if (bridgeGain > 0.0f) {
      body += bodyStep * bridgeGain;
      cut += bodyStep * bridgeGain;
    }
    lastCut = cut;
    lastBody = body;

    // Bright sounds keep more of the raw body, dark ones mostly the smoothed one.
    outLow += (body - outLow) * lowCoef;
    float out = gain * choke * outGain * (0.7f * outLow + 0.3f * bright * body) * 0.6f;

    float toLeft = 2.0f * panLeft * out;
    float toRight = 2.0f * panRight * out;
    float toSend = sendAmount * out;

    // Bridge, on the buses: a new level, pan or send, or a choke's cut.
    if (bridgeGain > 0.0f) {
      toLeft += leftStep * bridgeGain;
      toRight += rightStep * bridgeGain;
      toSend += sendStep * bridgeGain;
      bridgeGain = maxf(bridgeGain - bridgeFall, 0.0f);
    }
    lastLeft = toLeft;
    lastRight = toRight;
    lastSend = toSend;

    left[i] += toLeft;
    right[i] += toRight;
    send[i] += toSend;
    peak = maxf(peak, absf(out));
    quiet = absf(out) < QUIET_LEVEL ? quiet + 1 : 0;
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
  for (int k = 0; k < 6; ++k) voice.metalPhase[k] = metalPhase[k];
  voice.noiseFilter = noiseFilter;
  voice.metalFilter = metalFilter;
  Bridge& bridge = voice.bridge;
  bridge.gain = bridgeGain;
  bridge.lastCut = lastCut;
  bridge.lastBody = lastBody;
  bridge.lastLeft = lastLeft;
  bridge.lastRight = lastRight;
  bridge.lastSend = lastSend;

  // A NaN or an infinity in the output stays in the peak (outLow keeps a NaN
  // to the chunk's last sample), and so does a peak high enough to overflow
  // the buses: the render loop sees to the voice and the buses.
  if (!(peak <= BUS_SAFE_PEAK)) {
    voice.riskPeak = peak;
    busesAtRisk = true;
  }

  // A voice ends once it has stayed quiet, whatever the sizes of the chunks
  // that rendered it, and its bridge has faded; a sample still playing is
  // never cut for it.
  voice.quietFrames = quiet < quietRun ? quiet : quietRun;
  if (time > 0.05f && quiet >= quietRun && bridge.gain <= 0.0f &&
      (voice.sampleEnv <= 0.0f || voice.choke < 0.0001f)) {
    voice.active = false;
  }
}

}  // namespace

void renderDrums(float* left, float* right, float* send, int frames) {
  for (int slot = 0; slot < SLOTS; ++slot) {
    if (drums[slot].active) renderDrum(slot, left, right, send, frames);
  }
}

}  // namespace kelo
