// How a voice sounds: sample playback, panning, ending.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine_fixture.h"

namespace kelo::testing {
namespace {

using VoiceRenderTest = EngineTest;

// Hits pad 1 with the sample model and counts output samples (rendered one at a
// time) until the sample layer ends.
int samplesUntilSampleEnds(float rate, int frames) {
  resetEngine(rate);
  loadPadSample(0, std::vector<float>(frames, 0.5f));
  params[P_k1Model] = M_SAMPLE;
  params[P_k1Bend] = 0.0f;
  params[P_k1Decay] = 4.0f;
  hit(0, 1.0f);
  float left[1], right[1], send[1];
  int count = 0;
  while (drums[0].sampleEnv > 0.0f && count < 10 * frames) {
    left[0] = right[0] = send[0] = 0.0f;
    renderDrums(left, right, send, 1);
    if (drums[0].sampleEnv > 0.0f) ++count;
  }
  return count;
}

TEST_F(VoiceRenderTest, ASampleOfNFramesPlaysNMinusOneOutputSamples) {
  EXPECT_EQ(samplesUntilSampleEnds(48000.0f, 1000), 999);
  EXPECT_EQ(samplesUntilSampleEnds(96000.0f, 1000), 1998);
}

TEST_F(VoiceRenderTest, ASampleFadesOutAfterItsDecay) {
  loadPadSample(0, std::vector<float>(PAD_SAMPLE_FRAMES, 0.5f));
  params[P_k1Model] = M_SAMPLE;
  params[P_k1Decay] = 0.02f;
  params[P_k1Send] = 0.0f;
  hit(0, 1.0f);
  std::vector<float> out = renderLeft(4800);
  // full level before 20 ms, faded by 60 dB 30 ms later
  EXPECT_GT(std::fabs(out[900]), 0.1f);
  EXPECT_LT(std::fabs(out[960 + 1440 + 100]), std::fabs(out[900]) * 1e-3f);
  EXPECT_FALSE(drums[0].active);
}

TEST_F(VoiceRenderTest, AnEmptyOrOversizedBlockIsSilentAndTheVoiceEnds) {
  for (float count : {0.0f, 144001.0f, 1e9f, -5.0f}) {
    resetEngine();
    padSamples[0][0] = count;
    for (int i = 1; i <= 1000; ++i) padSamples[0][i] = 0.9f;
    params[P_k1Model] = M_SAMPLE;
    params[P_k1Send] = 0.0f;
    hit(0, 1.0f);
    std::vector<float> out = renderLeft(2400 + 128);
    for (float v : out) ASSERT_EQ(v, 0.0f) << "frame count " << count;
    EXPECT_FALSE(drums[0].active) << "frame count " << count;
  }
}

TEST_F(VoiceRenderTest, HardLeftPanPutsEverythingOnTheLeftAndSendIgnoresPan) {
  params[P_k1Pan] = -1.0f;
  params[P_k1Send] = 0.5f;
  hit(0, 1.0f);
  float left[128] = {}, right[128] = {}, send[128] = {};
  renderDrums(left, right, send, 128);
  float peak = 0.0f;
  for (int i = 0; i < 128; ++i) {
    EXPECT_EQ(right[i], 0.0f);
    // send = 0.5 · out and left = 2 · out
    EXPECT_FLOAT_EQ(send[i], 0.25f * left[i]);
    peak = std::fmax(peak, std::fabs(left[i]));
  }
  EXPECT_GT(peak, 0.01f);
}

TEST_F(VoiceRenderTest, EverySynthesizedModelSoundsStaysFiniteAndEnds) {
  for (int model = 0; model < M_SAMPLE; ++model) {
    resetEngine();
    params[P_k1Model] = static_cast<float>(model);
    hit(0, 1.0f);
    float left[128], right[128], send[128];
    float peak = 0.0f;
    int blocks = 0;
    while (drums[0].active && blocks < 48000 * 20 / 128) {
      for (int i = 0; i < 128; ++i) left[i] = right[i] = send[i] = 0.0f;
      renderDrums(left, right, send, 128);
      for (float v : left) {
        ASSERT_TRUE(std::isfinite(v)) << "model " << model;
        peak = std::fmax(peak, std::fabs(v));
      }
      ++blocks;
    }
    EXPECT_FALSE(drums[0].active) << "model " << model << " never ended";
    EXPECT_GT(peak, 0.05f) << "model " << model;
    EXPECT_LT(peak, 2.0f) << "model " << model;
  }
}

// Frames until pad 1's voice ends, rendered in calls of `call` frames.
long framesUntilTheVoiceEnds(int model, int call) {
  resetEngine();
  params[P_k1Model] = static_cast<float>(model);
  hit(0, 1.0f);
  float left[BLOCK_SIZE], right[BLOCK_SIZE], send[BLOCK_SIZE];
  long frames = 0;
  while (drums[0].active && frames < 48000L * 20) {
    renderDrums(left, right, send, call);
    frames += call;
  }
  return frames;
}

TEST_F(VoiceRenderTest, AVoiceLastsAsLongWhateverTheSizesOfTheCallsThatRenderIt) {
  // A one-frame call landing on a zero crossing is no sign that a voice has
  // gone quiet: noisy and low voices cross zero all the time.
  for (int model : {M_KICK, M_SNARE, M_TOM, M_HAT, M_CYMBAL, M_SHAKER, M_CLAP, M_TAIKO}) {
    long whole = framesUntilTheVoiceEnds(model, BLOCK_SIZE);
    for (int call : {1, 3, 7}) {
      EXPECT_NEAR(framesUntilTheVoiceEnds(model, call), whole, BLOCK_SIZE)
          << "model " << model << " in calls of " << call;
    }
  }
}

struct Buses {
  std::vector<float> left, right, send;
};

// The voices over `frames` frames, rendered in calls of at most `call` frames.
Buses renderInCalls(int frames, int call) {
  Buses out{std::vector<float>(frames), std::vector<float>(frames), std::vector<float>(frames)};
  for (int done = 0; done < frames; done += call) {
    renderDrums(out.left.data() + done, out.right.data() + done, out.send.data() + done,
                std::min(call, frames - done));
  }
  return out;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_F(VoiceRenderTest, EveryModelSoundsTheSameInOneLongCallAsInCallsOfABlock) {
  // A voice fills the buses a block of its output at a time, so a call longer
  // than a block (only tests make them) must sound as calls of a block do.
  // The calls are multiples of eight frames: the swept tone and a recording's
  // playback ratio are refreshed on the same samples either way. A restart
  // just before starts a bridge that runs past the first block. The span ends
  // before any voice could (an ended voice is not rendered by later calls).
  std::vector<float> recording(24000);
  for (size_t i = 0; i < recording.size(); ++i) recording[i] = std::sin(0.01f * i);
  for (int model = 0; model < MODEL_COUNT; ++model) {
    resetEngine();
    loadPadSample(0, recording);
    params[P_k1Model] = static_cast<float>(model);
    params[P_k1Noise] = 0.7f;
    params[P_k1Decay] = 1.0f;
    hit(0, 1.0f);
    renderInCalls(400, 8);
    hit(0, 0.6f);
    Drum voice = drums[0];
    const u32 noise = randomState;
    Buses whole = renderInCalls(2000, 2000);
    Drum afterWhole = drums[0];
    drums[0] = voice;
    randomState = noise;
    Buses blocks = renderInCalls(2000, BLOCK_SIZE);
    EXPECT_TRUE(sameBits(whole.left, blocks.left)) << "model " << model;
    EXPECT_TRUE(sameBits(whole.right, blocks.right)) << "model " << model;
    EXPECT_TRUE(sameBits(whole.send, blocks.send)) << "model " << model;
    EXPECT_EQ(afterWhole.quietFrames, drums[0].quietFrames) << "model " << model;
    EXPECT_TRUE(afterWhole.active && drums[0].active) << "model " << model;
  }
}

// Peak of voice `slot` alone, from `voice` on, over frames [skip, skip + frames)
// of its continuation; leaves the engine as it found it.
float continuationPeak(const Drum& voice, int slot, u32 noise, int skip, int frames) {
  Drum saved[SLOTS];
  for (int s = 0; s < SLOTS; ++s) saved[s] = drums[s];
  const u32 savedNoise = randomState;
  for (Drum& other : drums) other.active = false;
  drums[slot] = voice;
  randomState = noise;
  std::vector<float> left(skip + frames), right(skip + frames), send(skip + frames);
  renderDrums(left.data(), right.data(), send.data(), skip + frames);
  float peak = 0.0f;
  for (int i = skip; i < skip + frames; ++i) peak = std::fmax(peak, std::fabs(left[i]));
  for (int s = 0; s < SLOTS; ++s) drums[s] = saved[s];
  randomState = savedNoise;
  return peak;
}

TEST_F(VoiceRenderTest, NoVoiceOfTheRhythmEndsWhileItsTailIsStillAudible) {
  // The player renders the voices in chunks down to one frame. Whenever a
  // voice ends in a render call, the same voice rendered on alone from the
  // call's start must be silent after the call.
  noteOn(RHYTHM_KEY, 1.0f);
  int ended = 0;
  for (long done = 0; done < 48000L * 30; done += BLOCK_SIZE) {
    Drum before[SLOTS];
    for (int s = 0; s < SLOTS; ++s) before[s] = drums[s];
    const u32 noise = randomState;
    render(0, BLOCK_SIZE);
    for (int slot = 0; slot < SLOTS; ++slot) {
      if (!before[slot].active || drums[slot].active) continue;
      ++ended;
      float tail = continuationPeak(before[slot], slot, noise, BLOCK_SIZE, 960);
      EXPECT_LT(tail, 1e-4f) << "pad " << slot + 1 << " ended at frame " << done;
    }
  }
  EXPECT_GT(ended, 20);
}

// The voices' left output over `frames` frames, in chunks of up to a block.
std::vector<float> renderVoices(int frames) {
  std::vector<float> out;
  float left[BLOCK_SIZE], right[BLOCK_SIZE], send[BLOCK_SIZE];
  for (int done = 0; done < frames; done += BLOCK_SIZE) {
    int n = std::min(BLOCK_SIZE, frames - done);
    for (int i = 0; i < n; ++i) left[i] = right[i] = send[i] = 0.0f;
    renderDrums(left, right, send, n);
    out.insert(out.end(), left, left + n);
  }
  return out;
}

// Largest step between neighbouring samples of `samples`, from `before` on.
float largestStep(const std::vector<float>& samples, float before) {
  float step = 0.0f;
  for (float v : samples) {
    step = std::fmax(step, std::fabs(v - before));
    before = v;
  }
  return step;
}

// Pad 1 with a soft strike (no snap, no noise), so the tone layer's own start
// is what a step shows; pad 2 silent, in pad 1's choke group.
void softPad(int model, float decay) {
  resetEngine();
  params[P_k1Model] = static_cast<float>(model);
  params[P_k1Snap] = 0.0f;
  params[P_k1Noise] = 0.0f;
  params[P_k1Decay] = decay;
  params[P_k1Choke] = 1;
  params[P_k2Choke] = 1;
  params[P_k2Level] = 0.0f;
}

TEST_F(VoiceRenderTest, ARestartOrAChokeStepsNoMoreThanTwiceAsFarAsAFreshHit) {
  // A restarted tone starts again at phase 0 and a choke cuts the voice: the
  // step to the new sound must fade in instead of jumping there.
  const int oneMs = 48;
  for (int model : {M_KICK, M_TOM, M_TAIKO, M_UDU, M_BELL}) {
    for (float decay : {0.4f, 1.5f}) {
      softPad(model, decay);
      hit(0, 0.75f);
      const float fresh = largestStep(renderVoices(oneMs), 0.0f);
      for (int gap : {480, 960, 1440, 2100}) {  // a roll's repeats, 10 to 45 ms apart
        softPad(model, decay);
        hit(0, 1.0f);
        float last = renderVoices(gap).back();
        hit(0, 0.75f);
        EXPECT_LE(largestStep(renderVoices(oneMs), last), 2.0f * fresh)
            << "model " << model << " decay " << decay << " restarted after " << gap;

        softPad(model, decay);
        hit(0, 0.75f);
        last = renderVoices(gap).back();
        hit(1, 1.0f);  // chokes pad 1
        EXPECT_LE(largestStep(renderVoices(oneMs), last), 2.0f * fresh)
            << "model " << model << " decay " << decay << " choked after " << gap;
      }
    }
  }
}

}  // namespace
}  // namespace kelo::testing
