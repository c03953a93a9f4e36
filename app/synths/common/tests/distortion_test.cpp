// The distortion: five shaping modes and the output tone filter.
#include <cmath>
#include <cstring>
#include <vector>

#include "effects.h"
#include "engine_fixture.h"

using namespace kelo;

namespace {

using DistortionTest = EngineTest;

constexpr int MODES[] = {D_SOFT, D_HARD, D_TUBE, D_FOLD, D_CRUSH};

// On a fresh record the first set() takes drive and mix at once, with no glide, so the tests can
// expect settled numbers from the first sample.
Distortion distortion(int mode, float drive, float mix = 1.0f, float tone = 1.0f) {
  Distortion d{};
  d.set(mode, drive, mix, tone);
  return d;
}

// The bypass comes from setDrive(), not from a drive check in process(): the crusher test sets
// drive 0 and mix 1 through set() and is still processed. The limit itself counts as off here,
// whereas a mix of exactly 0.001 is already processed.
TEST_F(DistortionTest, DriveAtOrBelowOneThousandthBypassesEveryMode) {
  for (int mode : MODES) {
    for (float drDrive : {0.0f, 0.0005f, 0.001f}) {
      Distortion d{};
      setDrive(d, static_cast<float>(mode), drDrive);
      Distortion before = d;
      for (float x : {0.7f, -0.3f, 0.05f, 1.5f}) {
        float l = x, r = -x;
        d.process(l, r);
        EXPECT_EQ(l, x);
        EXPECT_EQ(r, -x);
      }
      // Comparing the whole record shows that a bypassed call moves no state either, such as the
      // tone filter or the crusher's count.
      EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0) << "mode " << mode;
    }
  }
}

TEST_F(DistortionTest, MixBelowOneThousandthBypasses) {
  struct Case {
    float mix;
    bool bypassed;
  };
  // Even the smallest mix that counts is visible: hard clipping takes 0.5 to 0.8, so a mix of
  // 0.001 gives about 0.5003, which a float keeps apart from 0.5.
  for (Case c : {Case{0.0f, true}, Case{0.00099f, true}, Case{0.001f, false}, Case{0.5f, false}}) {
    Distortion d = distortion(D_HARD, 1.0f, c.mix);
    float l = 0.5f, r = 0.5f;
    d.process(l, r);
    EXPECT_EQ(l == 0.5f, c.bypassed) << c.mix;
  }
}

TEST_F(DistortionTest, SettingsFromTheParameters) {
  Distortion d{};
  // The fraction of the mode is dropped, so 2.7 selects D_TUBE instead of rounding up to the next
  // mode.
  setDrive(d, 2.7f, 0.5f);
  EXPECT_EQ(d.mode, D_TUBE);
  EXPECT_EQ(d.drive.value, 0.5f);
  EXPECT_EQ(d.mix.value, 1.0f);
  EXPECT_EQ(d.tone, 0.7f);
  // The record now has earlier settings to glide from, so only the targets are certain at this
  // point. Drive 0.0011 lies just above the bypass limit and must already ask for the full mix.
  setDrive(d, 4.0f, 0.0011f);
  EXPECT_EQ(d.mode, D_CRUSH);
  EXPECT_EQ(d.drive.target, 0.0011f);
  EXPECT_EQ(d.mix.target, 1.0f);
}

TEST_F(DistortionTest, ShapeReferencePoints) {
  struct Case {
    int mode;
    float drive, in, out, tolerance;
  };
  // The fold points fit 0.8·sin(gain·in·π/2) with a gain of 9 at drive 1: an input of 0.5 gives
  // sin(4.5·π/2) = 0.7071, times 0.8 = 0.5657. A tolerance of 0 demands the exact value.
  for (Case c : {Case{D_HARD, 1.0f, 0.1f, 0.8f, 0.0f}, Case{D_HARD, 1.0f, -0.1f, -0.8f, 0.0f},
                 Case{D_HARD, 0.0f, 0.5f, 0.4f, 0.0f},
                 Case{D_FOLD, 1.0f, 0.5f, 0.5657f, 1e-4f},  // folded twice past the peak
                 Case{D_FOLD, 1.0f, 1.0f / 9.0f, 0.8f, 1e-6f},
                 Case{D_FOLD, 0.0f, 1.0f, 0.8f, 1e-6f}, Case{D_TUBE, 0.0f, 0.0f, 0.0f, 0.0f},
                 Case{D_TUBE, 0.5f, 0.0f, 0.0f, 0.0f}, Case{D_TUBE, 1.0f, 0.0f, 0.0f, 0.0f},
                 Case{D_SOFT, 1.0f, 0.0f, 0.0f, 0.0f}, Case{D_SOFT, 1.0f, 1.0f, 0.6f, 0.01f},
                 Case{7, 1.0f, 1.0f, 0.6f, 0.01f}}) {  // unknown modes shape softly
    EXPECT_NEAR(distortion(c.mode, c.drive).shape(c.in), c.out, c.tolerance)
        << "mode " << c.mode << " drive " << c.drive << " in " << c.in;
  }
}

TEST_F(DistortionTest, TubeIsAsymmetric) {
  Distortion d = distortion(D_TUBE, 0.8f);
  EXPECT_GT(d.shape(0.3f), 0.0f);
  EXPECT_LT(d.shape(-0.3f), 0.0f);
  EXPECT_NE(d.shape(0.3f), -d.shape(-0.3f));
}

// The gain added by drive has to be compensated: an input of 0.5 stays between 0.35 and 0.61 at
// each drive, and even an input of 10 stays below 1.
TEST_F(DistortionTest, SoftKeepsTheLevelSimilarAsDriveRises) {
  for (float drive : {0.0f, 0.25f, 0.5f, 1.0f}) {
    Distortion d = distortion(D_SOFT, drive);
    EXPECT_EQ(d.shape(-0.4f), -d.shape(0.4f));
    EXPECT_GT(d.shape(0.5f), 0.35f) << drive;
    EXPECT_LT(d.shape(0.5f), 0.61f) << drive;
    EXPECT_LT(std::fabs(d.shape(10.0f)), 1.0f) << drive;
  }
}

TEST_F(DistortionTest, SilentInputStaysExactlySilentInEveryShapingMode) {
  for (int mode : MODES) {
    Distortion d = distortion(mode, 0.9f, 1.0f, 0.7f);
    // 100 samples span three of the crusher's longest steps of 31, so new values are taken too,
    // not just the initial zero held.
    for (int i = 0; i < 100; ++i) {
      float l = 0.0f, r = 0.0f;
      d.process(l, r);
      ASSERT_EQ(l, 0.0f) << "mode " << mode;
      ASSERT_EQ(r, 0.0f) << "mode " << mode;
    }
  }
}

TEST_F(DistortionTest, CrusherAtDriveZeroTakesTwelveBitValuesEverySample) {
  Distortion d = distortion(D_CRUSH, 0.0f);
  for (int n = 0; n < 50; ++n) {
    float x = 0.3f + 0.001f * n;
    float l = x, r = -x;
    d.process(l, r);
    // Rounds to the nearest multiple of 1/4096: 0.3 · 4096 = 1228.8 becomes 1229, so 0.30005 is
    // held.
    float expected = std::floor(x * 4096.0f + 0.5f) / 4096.0f;
    EXPECT_EQ(d.holdL, expected);
    EXPECT_EQ(d.holdR, std::floor(-x * 4096.0f + 0.5f) / 4096.0f);
    EXPECT_EQ(l, expected);  // tone 1 lets the held value through
  }
}

TEST_F(DistortionTest, CrusherAtDriveOneTakesTwoBitValuesEveryThirtyOneSamples) {
  Distortion d = distortion(D_CRUSH, 1.0f);
  int changes = 0;
  float previous = 0.0f;
  for (int n = 1; n <= 31 * 4; ++n) {
    float x = 0.01f * n - 0.6f;  // a ramp from −0.59 up to 0.64
    float l = x, r = x;
    d.process(l, r);
    // The count starts at zero, so the first 30 samples hold 0 and the takes fall on 31, 62, 93
    // and 124, giving -0.25, 0, 0.25 and 0.75.
    if (n % 31 == 0) {
      EXPECT_EQ(d.holdL, std::floor(x * 4.0f + 0.5f) / 4.0f) << n;
      ++changes;
    } else {
      EXPECT_EQ(d.holdL, previous) << n;
    }
    previous = d.holdL;
  }
  EXPECT_EQ(changes, 4);
}

TEST_F(DistortionTest, CrusherCarriesTheFractionOfItsStep) {
  // Drive 0.5: a step of 8.5 samples, so new values come 9 and 8 samples apart,
  // on a grid of 1/128.
  Distortion d = distortion(D_CRUSH, 0.5f);
  std::vector<int> changes;
  for (int n = 1; n <= 60; ++n) {
    float x = 0.001f * n;
    float l = x, r = x;
    float before = d.holdL;
    d.process(l, r);
    // A take is seen only if it changes the held value. The ramp rises by at least 0.008 between
    // takes, more than the grid's 1/128 ≈ 0.0078, so none goes unnoticed.
    if (d.holdL != before) {
      changes.push_back(n);
      EXPECT_EQ(d.holdL, std::floor(x * 128.0f + 0.5f) / 128.0f) << n;
    }
  }
  // Takes fall on the multiples of 8.5 rounded up: 8.5, 17, 25.5 and 34 give 9, 17, 26 and 34. A
  // count restarted from zero would drift to 9, 18, 27.
  EXPECT_EQ(changes, (std::vector<int>{9, 17, 26, 34, 43, 51, 60}));
}

TEST_F(DistortionTest, ToneFilterDarkensAndMixBlends) {
  // A Nyquist-rate square, barely shaped (hard mode, gain ≈ 1.05), keeps its
  // level with tone 1 and is strongly smoothed with tone 0.
  auto peakOut = [](float tone, float mix) {
    Distortion d = distortion(D_HARD, 0.002f, mix, tone);
    float peak = 0.0f;
    for (int n = 0; n < 1000; ++n) {
      float l = (n & 1) ? 0.1f : -0.1f, r = l;
      d.process(l, r);
      // The first 900 samples are left out so that the tone filter's start-up does not count.
      if (n > 900) peak = std::fmax(peak, std::fabs(l));
    }
    return peak;
  };
  EXPECT_NEAR(peakOut(1.0f, 1.0f), 0.1f * 1.048f * 0.8f, 1e-5f);
  // This bound also supports the half-mix check below: half of less than 0.01 stays within its
  // tolerance of 0.005 around 0.05.
  EXPECT_LT(peakOut(0.0f, 1.0f), 0.01f);
  // Half mix: half the input plus half of the nearly silent filtered signal.
  EXPECT_NEAR(peakOut(0.0f, 0.5f), 0.05f, 0.005f);
}

}  // namespace
