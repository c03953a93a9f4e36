// What a hit sets up in a pad's voice.
#include <cmath>
#include <utility>

#include "engine_fixture.h"

namespace kelo::testing {
namespace {

using HitTest = EngineTest;

// Frequency of a resonator from its coefficients: a1 = 2 r cos(2πw), a2 = r².
float resonatorHz(const Resonator& mode) {
  float r = sqrtf_(mode.a2);
  float c = mode.a1 / (2.0f * r);
  // invert cos01 by bisection over 0 … 0.5 cycles per sample
  float lo = 0.0f, hi = 0.5f;
  for (int i = 0; i < 40; ++i) {
    float mid = 0.5f * (lo + hi);
    (cos01(mid) > c ? lo : hi) = mid;
  }
  return 0.5f * (lo + hi) * sampleRate;
}

TEST_F(HitTest, PadOneAtItsDefaultsMatchesTheWorkedExample) {
  hit(0, 1.0f);
  const Drum& voice = drums[0];
  EXPECT_TRUE(voice.active);
  EXPECT_EQ(voice.model, M_KICK);
  EXPECT_FLOAT_EQ(voice.level, 0.8f);
  EXPECT_FLOAT_EQ(voice.bright, 0.6f);
  ASSERT_EQ(voice.modeCount, 1);
  EXPECT_NEAR(voice.baseHz, 52.0f, 52.0f * 0.0041f);
  EXPECT_NEAR(resonatorHz(voice.modes[0]), voice.baseHz, 0.2f);
  EXPECT_FLOAT_EQ(voice.modes[0].a2, decayCoef(0.2f) * decayCoef(0.2f));  // 0.2 s decay
  EXPECT_FLOAT_EQ(voice.modes[0].gain, 0.15f * sin01(voice.baseHz / sampleRate));
  EXPECT_FLOAT_EQ(voice.toneLevel, 1.0f);
  EXPECT_FLOAT_EQ(voice.toneDecay, 0.4f);
  EXPECT_FLOAT_EQ(voice.bendAmount, 0.6f);  // starts 0.6 octave high
  EXPECT_FLOAT_EQ(voice.bendTime, 0.045f);
  EXPECT_FLOAT_EQ(voice.noiseLevel, 0.024f);
  EXPECT_FLOAT_EQ(voice.noiseDecay, 0.02f);
  Svf expected{};
  expected.set(5696.0f, SVF_DAMPING);  // band-pass centred at 5696 Hz
  EXPECT_FLOAT_EQ(voice.noiseFilter.a1, expected.a1);
  EXPECT_FLOAT_EQ(voice.noiseFilter.a2, expected.a2);
  EXPECT_FLOAT_EQ(voice.exciter, 1.5f);
  EXPECT_EQ(voice.clapBurst, 0);
  EXPECT_EQ(voice.sampleEnv, 0.0f);
  EXPECT_EQ(voice.choke, 1.0f);
}

TEST_F(HitTest, ModelValuesAreClampedAndTruncated) {
  struct Case {
    float value;
    int model;
  };
  for (Case c : {Case{-3.0f, M_KICK}, Case{40.0f, M_SAMPLE}, Case{2.7f, M_TOM},
                 Case{13.0f, M_CLAP}, Case{17.99f, M_TRIANGLE}}) {
    params[P_k1Model] = c.value;
    hit(0, 1.0f);
    EXPECT_EQ(drums[0].model, c.model) << "Model value " << c.value;
  }
}

TEST_F(HitTest, VelocityZeroStillStartsAQuietDarkerVoice) {
  hit(0, 0.0f);
  EXPECT_TRUE(drums[0].active);
  EXPECT_FLOAT_EQ(drums[0].level, 0.35f * 0.8f);
  EXPECT_FLOAT_EQ(drums[0].bright, 0.6f * 0.6f);
  hit(0, 7.0f);  // clamped to 1
  EXPECT_FLOAT_EQ(drums[0].velocity, 1.0f);
}

TEST_F(HitTest, ChokeGroupsSilenceOnlyTheirOwnMembers) {
  // pads 1-2 in group A, pad 3 in group B, pad 4 in no group
  params[P_k1Choke] = 1;
  params[P_k2Choke] = 1;
  params[P_k3Choke] = 2;
  params[P_k4Choke] = 0;
  for (int slot = 0; slot < 4; ++slot) hit(slot, 1.0f);
  EXPECT_EQ(drums[0].choke, 0.0f) << "pad 1 choked by pad 2 in the same block";
  EXPECT_EQ(drums[1].choke, 1.0f);
  EXPECT_EQ(drums[2].choke, 1.0f) << "group B untouched by group A";
  EXPECT_EQ(drums[3].choke, 1.0f);

  hit(0, 1.0f);
  EXPECT_EQ(drums[1].choke, 0.0f);
  EXPECT_EQ(drums[0].choke, 1.0f);

  // a pad without a group never chokes anything
  drums[1].choke = 1.0f;
  params[P_k4Choke] = 0;
  hit(3, 1.0f);
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(drums[slot].choke, 1.0f);
}

TEST_F(HitTest, AChokedVoiceFallsSilentAndIsFreedAfterFiftyMilliseconds) {
  params[P_k3Choke] = 1;
  params[P_k4Choke] = 1;
  hit(2, 1.0f);  // closed hat
  renderLeft(256);
  hit(3, 1.0f);  // open hat chokes it
  EXPECT_TRUE(drums[2].active);
  renderLeft(2400);  // 50 ms after the closed hat's hit
  EXPECT_FALSE(drums[2].active);
  EXPECT_TRUE(drums[3].active);
}

TEST_F(HitTest, AZeroOffsetPassesAnOutOfRangeValueThrough) {
  params[P_k1Decay] = 0.0f;
  hit(0, 1.0f);
  EXPECT_EQ(drums[0].decay, 0.0f);
  EXPECT_EQ(drums[0].toneDecay, 0.0f);
}

TEST_F(HitTest, BellUpperModesAreHeldBelowNyquistNotDropped) {
  params[P_k1Model] = M_BELL;
  params[P_k1Tune] = 24;
  params[P_k1Color] = 1;
  hit(0, 1.0f);
  const Drum& voice = drums[0];
  ASSERT_EQ(voice.modeCount, 5);
  Resonator held{};
  held.set(0.45f * sampleRate, 1.0f, 1.0f);
  for (int m = 3; m < 5; ++m) {  // 10.5 kHz … 43 kHz before the hold
    EXPECT_FLOAT_EQ(voice.modes[m].a1 / (2.0f * sqrtf_(voice.modes[m].a2)),
                    held.a1 / (2.0f * sqrtf_(held.a2)))
        << "mode " << m;
    EXPECT_GT(voice.modes[m].gain, 0.0f);
  }
}

// Peak of a resonator's free ring over its next `frames` samples, on a copy.
float freeRingPeak(Resonator mode, int frames) {
  float peak = 0.0f;
  for (int i = 0; i < frames; ++i) peak = std::fmax(peak, std::fabs(mode.process(0.0f)));
  return peak;
}

TEST_F(HitTest, RetriggerContinuesTheRingAtItsLevel) {
  params[P_k1Model] = M_CONGA;
  hit(0, 1.0f);
  renderLeft(300);
  const Resonator before = drums[0].modes[0];
  ASSERT_NE(before.y1, 0.0f);
  const int period = static_cast<int>(sampleRate / drums[0].baseHz) + 1;
  hit(0, 1.0f);
  const Resonator& after = drums[0].modes[0];
  EXPECT_EQ(after.y1, before.y1);
  EXPECT_NEAR(freeRingPeak(after, period), freeRingPeak(before, period),
              0.01f * freeRingPeak(before, period));
  EXPECT_EQ(drums[0].time, 0.0f);
  EXPECT_FLOAT_EQ(drums[0].exciter, 1.0f + drums[0].snap);
}

// Peak of pad 1's voice over half a second after key `second`, struck `gap`
// frames after key `first` (−1: none) in pitch key mode; `second` −1 lets the
// first ring on alone instead.
float peakAfterSecondKey(int model, int first, int second, int gap) {
  resetEngine();
  params[P_keyMode] = 1;
  params[P_k1Model] = static_cast<float>(model);
  float left[BLOCK_SIZE], right[BLOCK_SIZE], send[BLOCK_SIZE];
  auto renderVoice = [&](int frames) {
    float peak = 0.0f;
    for (int done = 0; done < frames; done += BLOCK_SIZE) {
      for (int i = 0; i < BLOCK_SIZE; ++i) left[i] = right[i] = send[i] = 0.0f;
      renderDrums(left, right, send, BLOCK_SIZE);
      for (float v : left) peak = std::fmax(peak, std::fabs(v));
    }
    return peak;
  };
  if (first >= 0) {
    noteOn(first, 1.0f);
    renderVoice(gap);
  }
  if (second >= 0) noteOn(second, 1.0f);
  return renderVoice(24000);
}

TEST_F(HitTest, AStrikeAtAnotherPitchAddsTheRingAtItsOwnLevel) {
  // A new pitch retunes the ringing modes: the ring goes on at the level it
  // had, so the two notes together are about as loud as each alone added up
  // (a ring retuned lower passes the voice's smoothing a little more freely,
  // and the noise of the strikes differs: hence the margin).
  for (int model : {M_KICK, M_CONGA, M_TABLA, M_BELL, M_TAIKO, M_UDU, M_TRIANGLE}) {
    for (auto [first, second] : {std::pair{96, 24}, std::pair{72, 36}, std::pair{24, 96}}) {
      const int gap = 2400;
      float both = peakAfterSecondKey(model, first, second, gap);
      float secondAlone = peakAfterSecondKey(model, -1, second, gap);
      float ringAlone = peakAfterSecondKey(model, first, -1, gap);
      EXPECT_LE(both, 1.2f * (secondAlone + ringAlone))
          << "model " << model << ", key " << first << " then " << second;
    }
  }
}

TEST_F(HitTest, SpecialModelsSetTheirOwnLayers) {
  struct Case {
    int model;
    float color;
    int clapBurst;
    float noiseEnv;
  };
  for (Case c : {Case{M_CLAP, 0.0f, 3, 1.0f}, Case{M_CLAP, 0.5f, 4, 1.0f},
                 Case{M_CLAP, 1.0f, 5, 1.0f}, Case{M_SHAKER, 0.5f, 0, 0.0f},
                 Case{M_SNARE, 0.5f, 0, 1.0f}}) {
    params[P_k1Model] = static_cast<float>(c.model);
    params[P_k1Color] = c.color;
    hit(0, 1.0f);
    EXPECT_EQ(drums[0].clapBurst, c.clapBurst) << "model " << c.model << " color " << c.color;
    EXPECT_EQ(drums[0].noiseEnv, c.noiseEnv) << "model " << c.model;
  }
  params[P_k1Model] = M_UDU;
  params[P_k1Bend] = 0.5f;
  hit(0, 1.0f);
  EXPECT_FLOAT_EQ(drums[0].bendAmount, -0.6f);  // the udu sweeps up
  params[P_k1Model] = M_SAMPLE;
  hit(0, 1.0f);
  EXPECT_FLOAT_EQ(drums[0].bendAmount, 0.5f);
  EXPECT_FLOAT_EQ(drums[0].bendTime, 0.05f);
  EXPECT_EQ(drums[0].sampleEnv, 1.0f);
}

}  // namespace
}  // namespace kelo::testing
