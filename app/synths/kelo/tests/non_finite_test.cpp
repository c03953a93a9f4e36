// NaN and infinities: whatever brings one into the engine (a corrupt pad
// recording, a NaN setting, a damaged state), no render call puts one out, the
// voice or stage that held it starts again from silence, and the engine plays
// on.
#include <cmath>
#include <limits>
#include <vector>

#include "engine_fixture.h"

namespace kelo::testing {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr u32 PROBE_SEED = 0x2545F491u;

struct Stereo {
  std::vector<float> left, right;
  bool operator==(const Stereo&) const = default;
};

bool finite(const std::vector<float>& samples) {
  for (float v : samples) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

float peakOf(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float v : samples) peak = std::fmax(peak, std::fabs(v));
  return peak;
}

// Renders in full blocks and names the first call whose output holds a NaN or
// an infinity.
Stereo renderChecked(int blocks) {
  Stereo out;
  int firstBad = -1;
  for (int call = 0; call < blocks; ++call) {
    render(0, BLOCK_SIZE);
    std::vector<float> left(outLeft, outLeft + BLOCK_SIZE), right(outRight, outRight + BLOCK_SIZE);
    if (firstBad < 0 && !(finite(left) && finite(right))) firstBad = call;
    out.left.insert(out.left.end(), left.begin(), left.end());
    out.right.insert(out.right.end(), right.begin(), right.end());
  }
  EXPECT_EQ(firstBad, -1) << "render call " << firstBad << " of " << blocks
                          << " put out NaN or inf";
  return out;
}

// Every running state in the engine: the voices' memories and the master
// effects, the reverb's delay memories included.
bool engineStateFinite() {
  std::vector<float> state;
  for (const Drum& voice : drums) {
    for (const Resonator& mode : voice.modes) state.insert(state.end(), {mode.y1, mode.y2});
    for (const Svf& filter : {voice.noiseFilter, voice.metalFilter}) {
      state.insert(state.end(), {filter.ic1, filter.ic2});
    }
    state.push_back(voice.outLow);
  }
  state.insert(state.end(), {drive.holdL, drive.holdR, drive.counter, drive.toneL, drive.toneR});
  state.insert(state.end(), {driveDc.averageL, driveDc.averageR});
  state.push_back(glue.envelope);
  for (const Biquad& band : {equalizer.low, equalizer.mid, equalizer.high}) {
    state.insert(state.end(), {band.z1L, band.z2L, band.z1R, band.z2R});
  }
  for (int side = 0; side < 2; ++side) {
    for (int c = 0; c < REVERB_COMBS; ++c) {
      state.insert(state.end(), reverb.combs[side][c], reverb.combs[side][c] + COMB_MEMORY);
      state.push_back(reverb.combStore[side][c]);
    }
    for (int a = 0; a < REVERB_ALLPASSES; ++a) {
      state.insert(state.end(), reverb.allpasses[side][a],
                   reverb.allpasses[side][a] + ALLPASS_MEMORY);
    }
  }
  return finite(state);
}

// A decaying 440 Hz tone, 0.1 s long.
std::vector<float> cleanRecording() {
  std::vector<float> samples(4800);
  for (size_t n = 0; n < samples.size(); ++n) {
    samples[n] = 0.5f * std::exp(-static_cast<float>(n) / 1500.0f) *
                 std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(n) / 48000.0f);
  }
  return samples;
}

std::vector<float> recordingWith(float value, int from) {
  std::vector<float> samples = cleanRecording();
  for (size_t n = static_cast<size_t>(from); n < samples.size(); ++n) samples[n] = value;
  return samples;
}

// Pad 1 plays its recording.
void samplePad(const std::vector<float>& recording) {
  params[P_k1Model] = M_SAMPLE;
  loadPadSample(0, recording);
}

void stagesOn() {
  params[P_drDrive] = 0.5f;
  params[P_glue] = 0.5f;
  params[P_eqLow] = 6.0f;
  params[P_eqHigh] = -6.0f;
  params[P_rvLevel] = 0.8f;
  params[P_k1Send] = 0.5f;
}

void stagesOff() {
  params[P_drDrive] = 0.0f;
  params[P_glue] = 0.0f;
  params[P_eqLow] = params[P_eqHigh] = 0.0f;
  params[P_rvLevel] = 0.0f;
}

// Every stage on, pad 1 playing the clean recording.
void everyStage() {
  stagesOn();
  samplePad(cleanRecording());
}

void cleanPad() { samplePad(cleanRecording()); }
void strike() { hit(0, 1.0f); }

// Pad 1 struck and heard for a few blocks.
void strikeAndRender() {
  strike();
  renderLeft(3 * BLOCK_SIZE);
}

// The same hit on pad 1 from the same free-running noise and LFOs.
Stereo probeHit() {
  randomState = PROBE_SEED;
  for (int n = 0; n < 2; ++n) lfoPhase[n] = lfoHeld[n] = lfoNext[n] = lfoValue[n] = 0.0f;
  hit(0, 1.0f);
  return renderChecked(40);
}

struct Case {
  const char* name;
  void (*setup)();      // settings for the whole case: pad 1's sound, the master stages
  void (*poison)();     // brings the NaN or infinity in
  void (*cure)();       // removes its cause (a state heals in the engine)
  bool probeIsFresh;    // nothing but the poisoned voice or stage has a history: the probe
                        // must equal a fresh engine's bit for bit
  bool latent = false;  // nothing reads the poisoned value in the next call (an
                        // idle voice, delay memories ahead of their read positions)
};

void nothing() {}

const Case CASES[] = {
    // Recordings and pad settings played through every stage: the voice goes
    // non-finite in its first block and ends (with a NaN pan it never starts),
    // and nothing it sent reaches a stage.
    {"recording of NaN",
     [] {
       stagesOn();
       samplePad(recordingWith(NaN, 0));
     },
     strike, cleanPad, true},
    {"recording of +inf",
     [] {
       stagesOn();
       samplePad(recordingWith(INF, 0));
     },
     strike, cleanPad, true},
    {"recording of 3e38",
     [] {
       stagesOn();
       samplePad(recordingWith(3e38f, 0));
     },
     strike, cleanPad, true},
    // Quiet enough that the voice stays finite: the stages get the 1e38 samples.
    {"recording of -3e38 at a low level",
     [] {
       stagesOn();
       params[P_k1Level] = 0.3f;
       samplePad(recordingWith(-3e38f, 0));
     },
     strike, cleanPad, false},
    {"recording turning NaN after 20 ms",
     [] {
       stagesOn();
       samplePad(recordingWith(NaN, 960));
     },
     strike, cleanPad, false},
    {"NaN pan",
     [] {
       everyStage();
       params[P_k1Pan] = NaN;
     },
     strike, [] { params[P_k1Pan] = 0.0f; }, true},
    {"NaN tune",
     [] {
       everyStage();
       params[P_k1Tune] = NaN;
     },
     strike, [] { params[P_k1Tune] = 0.0f; }, true},

    // States of a sounding voice: it ends with its memories cleared.
    {"NaN in a kick's resonator",
     [] {
       stagesOff();
       params[P_k1Model] = M_KICK;
     },
     [] {
       strikeAndRender();
       drums[0].modes[0].y1 = NaN;
     },
     nothing, true},
    {"-inf in a snare's noise filter",
     [] {
       stagesOff();
       params[P_k1Model] = M_SNARE;
     },
     [] {
       strikeAndRender();
       drums[0].noiseFilter.ic2 = -INF;
     },
     nothing, true},
    {"NaN in a hi-hat's metal filter",
     [] {
       stagesOff();
       params[P_k1Model] = M_HAT;
     },
     [] {
       strikeAndRender();
       drums[0].metalFilter.ic1 = NaN;
     },
     nothing, true},
    // An idle voice's memory rings into its next hit.
    {"NaN in an idle voice's output smoother", everyStage, [] { drums[0].outLow = NaN; }, nothing,
     true, true},
    {"NaN in an idle voice's resonator",
     [] {
       stagesOn();
       params[P_k1Model] = M_TOM;
     },
     [] { drums[0].modes[2].y2 = NaN; }, nothing, true, true},

    // Master effects.
    {"NaN in the glue's follower over silence",
     [] {
       stagesOff();
       params[P_glue] = 0.5f;
       cleanPad();
     },
     [] { glue.envelope = NaN; }, nothing, true},
    {"+inf in the glue's follower under a hit",
     [] {
       stagesOff();
       params[P_glue] = 0.5f;
       cleanPad();
     },
     [] {
       glue.envelope = INF;
       strike();
     },
     nothing, false},
    {"NaN in the crusher's counter",
     [] {
       stagesOff();
       params[P_drMode] = D_CRUSH;
       params[P_drDrive] = 0.3f;
       cleanPad();
     },
     [] {
       drive.counter = NaN;
       strike();
     },
     nothing, false},
    {"NaN in the drive's tone filter", everyStage,
     [] {
       drive.toneR = NaN;
       strike();
     },
     nothing, false},
    {"NaN in the equaliser's bell", everyStage,
     [] {
       equalizer.mid.z2L = NaN;
       strike();
     },
     nothing, false},
    {"NaN low shelf gain over silence",
     [] {
       stagesOff();
       params[P_eqHigh] = 6.0f;
       params[P_eqLow] = NaN;
     },
     nothing, [] { params[P_eqLow] = -3.0f; }, true},
    {"NaN in a comb's memory of the running reverb", everyStage,
     [] {
       strikeAndRender();
       reverb.combs[1][6][reverb.combIndex[1][6] + 300] = NaN;
     },
     nothing, false, true},
    {"NaN in a comb's low-pass of the running reverb", everyStage,
     [] {
       strikeAndRender();
       reverb.combStore[0][2] = NaN;
     },
     nothing, false},
    {"+inf in an all-pass memory of the running reverb", everyStage,
     [] {
       strikeAndRender();
       reverb.allpasses[0][3][10] = INF;
     },
     nothing, false, true},
    {"NaN room size",
     [] {
       everyStage();
       params[P_rvSize] = NaN;
     },
     strike, [] { params[P_rvSize] = 0.45f; }, false, true},
    {"NaN volume",
     [] {
       everyStage();
       params[P_volume] = NaN;
     },
     strike, [] { params[P_volume] = 0.6f; }, false},
};

TEST(NonFiniteTest, NoRenderCallPutsOutNaNAndTheEngineHealsToPlayAFreshHit) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    resetEngine();
    c.setup();
    c.poison();
    renderChecked(1);
    if (!c.latent) EXPECT_TRUE(engineStateFinite()) << "still poisoned after the next call";
    renderChecked(40);  // 107 ms: every comb and all-pass is read at least once
    c.cure();
    if (!c.probeIsFresh) renderChecked(48000 * 2 / BLOCK_SIZE);  // the poisoned hit dies away

    Stereo probe = probeHit();
    EXPECT_TRUE(engineStateFinite());
    resetEngine();
    c.setup();
    c.cure();
    Stereo fresh = probeHit();
    EXPECT_GT(peakOf(fresh.left), 0.01f);
    if (c.probeIsFresh) {
      EXPECT_TRUE(probe == fresh) << "the hit after healing differs from a fresh engine's";
    } else {
      // The poisoned hit's tail and the stages' memories of it may still colour the probe.
      float ratio = peakOf(probe.left) / peakOf(fresh.left);
      EXPECT_GT(ratio, 0.7f);
      EXPECT_LT(ratio, 1.4f);
    }
  }
}

// Pad 2's recording goes NaN while pad 1 plays on: the block where it did is
// dropped, pad 2's voice ends, and pad 1 sounds on exactly as it would alone.
TEST(NonFiniteTest, AVoiceThatGoesNonFiniteEndsAndTheOthersPlayOn) {
  std::vector<float> alone, together;
  for (bool poisoned : {false, true}) {
    resetEngine();
    stagesOff();
    params[P_k2Model] = M_SAMPLE;
    loadPadSample(1, recordingWith(NaN, 0));
    params[P_k1Noise] = 0.0f;  // the kick draws no noise once its 4 ms strike is over
    hit(0, 1.0f);
    std::vector<float>& out = poisoned ? together : alone;
    out = renderLeft(4 * BLOCK_SIZE);
    if (poisoned) hit(1, 1.0f);
    std::vector<float> rest = renderChecked(30).left;
    out.insert(out.end(), rest.begin(), rest.end());
    if (poisoned) {
      EXPECT_FALSE(drums[1].active) << "the poisoned voice plays on";
      EXPECT_TRUE(drums[0].active) << "the kick ended with it";
    }
  }
  const size_t dropped = 4 * BLOCK_SIZE;
  for (size_t i = dropped; i < dropped + BLOCK_SIZE; ++i) ASSERT_EQ(together[i], 0.0f) << i;
  EXPECT_GT(peakOf(alone), 0.05f);
  EXPECT_EQ(std::vector<float>(together.begin() + dropped + BLOCK_SIZE, together.end()),
            std::vector<float>(alone.begin() + dropped + BLOCK_SIZE, alone.end()));
}

}  // namespace
}  // namespace kelo::testing
