// The state-variable filter and the modal resonator.
#include <algorithm>
#include <cmath>

#include "engine_fixture.h"

using namespace kelo;

namespace {

using SvfTest = EngineTest;
using ResonatorTest = EngineTest;

TEST_F(SvfTest, BandPassHasUnityGainAtItsCentre) {
  Svf filter{};
  filter.set(1000.0f, SVF_DAMPING);
  double centre = sineGainDb([&](float& l, float&) { l = filter.process(l, SVF_BAND_PASS); }, 1000);
  EXPECT_NEAR(centre, 0.0, 0.1);
  filter = Svf{};
  filter.set(1000.0f, SVF_DAMPING);
  double below = sineGainDb([&](float& l, float&) { l = filter.process(l, SVF_BAND_PASS); }, 100);
  EXPECT_LT(below, -12.0);
}

TEST_F(SvfTest, HighPassBlocksLowsAndPassesHighs) {
  Svf filter{};
  filter.set(1000.0f, SVF_DAMPING);
  float out = 0.0f;
  for (int i = 0; i < 48000; ++i) out = filter.process(1.0f, SVF_HIGH_PASS);
  EXPECT_NEAR(out, 0.0f, 1e-5f);
  filter = Svf{};
  filter.set(200.0f, SVF_DAMPING);
  double high = sineGainDb([&](float& l, float&) { l = filter.process(l, SVF_HIGH_PASS); }, 8000);
  EXPECT_NEAR(high, 0.0, 0.1);
}

TEST_F(SvfTest, NewCutoffKeepsTheStateSoTheOutputStaysContinuous) {
  // A 100 Hz sine through a low-pass whose cutoff jumps from 300 Hz to 3 kHz at
  // the sine's peak: the output glides to the new phase, while a filter starting
  // from zero would jump by about the whole amplitude.
  Svf filter{};
  filter.set(300.0f, SVF_DAMPING);
  float previous = 0.0f, largestStep = 0.0f;
  for (int n = 0; n < 4800; ++n) {
    float x = static_cast<float>(std::sin(2.0 * M_PI * 100.0 * n / 48000.0));
    float low, band;
    if (n == 2520) {
      float ic1 = filter.ic1, ic2 = filter.ic2;
      filter.set(3000.0f, SVF_DAMPING_CLAP);
      EXPECT_EQ(filter.ic1, ic1);
      EXPECT_EQ(filter.ic2, ic2);
      Svf fresh{};
      fresh.set(3000.0f, SVF_DAMPING_CLAP);
      fresh.tick(x, low, band);
      EXPECT_GT(std::fabs(low - previous), 0.5f);
    }
    filter.tick(x, low, band);
    if (n > 100) largestStep = std::max(largestStep, std::fabs(low - previous));
    previous = low;
  }
  EXPECT_LT(largestStep, 0.2f);
}

TEST_F(SvfTest, CutoffIsHeldBetweenTwentyHertzAndFortyFivePercentOfTheRate) {
  struct Case {
    float rate, cutoff, heldAt;
  };
  for (Case c : {Case{48000, 30000, 21600}, Case{48000, 1e9f, 21600}, Case{44100, 25000, 19845},
                 Case{48000, 5, 20}, Case{48000, 0, 20}, Case{48000, -300, 20}}) {
    sampleRate = c.rate;
    Svf held{}, reference{};
    held.set(c.cutoff, SVF_DAMPING);
    reference.set(c.heldAt, SVF_DAMPING);
    EXPECT_EQ(held.a1, reference.a1) << c.cutoff;
    EXPECT_EQ(held.a2, reference.a2) << c.cutoff;
    EXPECT_EQ(held.a3, reference.a3) << c.cutoff;
  }
}

// Peak of |y| over the samples [from, to) of a resonator's response to a unit impulse.
float ringPeak(Resonator& resonator, int from, int to) {
  float peak = 0.0f;
  for (int n = 0; n < to; ++n) {
    float y = resonator.process(n == 0 ? 1.0f : 0.0f);
    if (n >= from) peak = std::max(peak, std::fabs(y));
  }
  return peak;
}

TEST_F(ResonatorTest, StrikeRingsAtItsLevelAtEveryFrequency) {
  for (float hz : {60.0f, 440.0f, 3000.0f, 9000.0f}) {
    for (float level : {0.3f, 1.0f}) {
      Resonator mode{};
      mode.set(hz, 1.0f, level);
      int period = static_cast<int>(48000.0f / hz) + 2;
      float peak = ringPeak(mode, 0, period);
      EXPECT_GT(peak, 0.93f * level) << hz;
      EXPECT_LT(peak, 1.001f * level) << hz;
    }
  }
}

TEST_F(ResonatorTest, FallsSixtyDecibelsInItsDecayTime) {
  for (float seconds : {0.05f, 0.3f, 1.0f}) {
    Resonator mode{};
    mode.set(2000.0f, seconds, 1.0f);
    int end = static_cast<int>(seconds * sampleRate);
    float late = ringPeak(mode, end - 12, end + 12);  // one cycle around the decay time
    EXPECT_NEAR(toDb(late), -60.0, 0.5) << seconds;
  }
}

// Peak of a resonator's free ring over its next `frames` samples, on a copy.
float freeRingPeak(Resonator resonator, int frames) {
  float peak = 0.0f;
  for (int n = 0; n < frames; ++n) peak = std::max(peak, std::fabs(resonator.process(0.0f)));
  return peak;
}

TEST_F(ResonatorTest, NewTuningKeepsTheRingsLevelAndItsCurrentSample) {
  // Long decays, so the ring's peak over one period of either tuning is its level.
  struct Case {
    float fromHz, toHz, fromSeconds, toSeconds;
  };
  for (Case c : {Case{3000, 200, 10, 10}, Case{200, 3000, 10, 10}, Case{800, 100, 10, 5},
                 Case{9000, 20, 20, 20}, Case{60, 61, 10, 10}}) {
    Resonator mode{};
    mode.set(c.fromHz, c.fromSeconds, 1.0f);
    mode.process(1.0f);
    for (int i = 0; i < 1000; ++i) mode.process(0.0f);
    const float last = mode.y1;
    const float level = freeRingPeak(mode, static_cast<int>(48000.0f / c.fromHz) + 1);
    mode.set(c.toHz, c.toSeconds, 0.5f);
    EXPECT_EQ(mode.y1, last);
    EXPECT_NEAR(freeRingPeak(mode, static_cast<int>(48000.0f / c.toHz) + 1), level, 0.04f * level)
        << c.fromHz << " Hz to " << c.toHz << " Hz";
    // the next sample moves on from the last as a sine of the new tuning can
    float step = std::fabs(mode.process(0.0f) - last);
    EXPECT_LT(step, 1.1f * level * 2.0f * PI * std::max(c.fromHz, c.toHz) / 48000.0f) << c.fromHz;
  }
}

TEST_F(ResonatorTest, FrequencyIsHeldBetweenTwentyHertzAndFortyFivePercentOfTheRate) {
  struct Case {
    float hz, heldAt;
  };
  for (Case c : {Case{40000, 21600}, Case{22000, 21600}, Case{10, 20}, Case{-5, 20}}) {
    Resonator held{}, reference{};
    held.set(c.hz, 0.5f, 1.0f);
    reference.set(c.heldAt, 0.5f, 1.0f);
    EXPECT_EQ(held.a1, reference.a1) << c.hz;
    EXPECT_EQ(held.gain, reference.gain) << c.hz;
  }
}

}  // namespace
