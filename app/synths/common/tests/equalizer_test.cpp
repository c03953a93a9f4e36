// Biquad sections and the two-shelf equaliser.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "effects.h"
#include "engine_fixture.h"

using namespace kelo;

namespace {

using EqualizerTest = EngineTest;

// The equaliser is fresh, so its gains apply from the first sample. The lambda holds it by
// reference, so its filter states carry on from sample to sample through the whole measurement.
double eqGainDb(float eqLow, float eqHigh, double hz) {
  Equalizer eq{};
  setEqualizer(eq, eqLow, eqHigh);
  return sineGainDb([&](float& l, float& r) { eq.process(l, r); }, hz);
}

TEST_F(EqualizerTest, ShelvesShapeTheirEndsAndLeaveTheMiddle) {
  struct Case {
    float eqLow, eqHigh, hz, gainDb, tolerance;
  };
  // A shelf reaches half its decibels at its corner: -12 dB gives -6 at 120 Hz, and 6 dB gives 3
  // at 6000 Hz. The last case, 0.06 dB, is just enough to switch the equaliser on.
  for (Case c : {Case{-12, 0, 30, -11.94f, 0.1f}, Case{-12, 0, 120, -6.0f, 0.1f},
                 Case{-12, 0, 1000, 0.0f, 0.05f}, Case{12, 0, 30, 11.94f, 0.1f},
                 Case{0, 6, 12000, 5.82f, 0.1f}, Case{0, 6, 6000, 3.0f, 0.1f},
                 Case{0, 6, 1000, 0.0f, 0.05f}, Case{0, -12, 15000, -11.5f, 0.5f},
                 Case{-12, 12, 1000, 0.0f, 0.1f}, Case{0.06f, 0, 30, 0.06f, 0.01f}}) {
    EXPECT_NEAR(eqGainDb(c.eqLow, c.eqHigh, c.hz), c.gainDb, c.tolerance)
        << "low " << c.eqLow << " high " << c.eqHigh << " at " << c.hz << " Hz";
  }
}

TEST_F(EqualizerTest, WithinFiveHundredthsOfADecibelItDoesNothingAtAll) {
  for (float db : {0.0f, 0.05f, -0.05f}) {
    Equalizer eq{};
    // Starting with strong settings and a signal fills the filter states. A fresh equaliser would
    // pass the checks below without having to switch itself off.
    setEqualizer(eq, 6.0f, -6.0f);
    for (int n = 0; n < 100; ++n) {
      float l = 0.3f * static_cast<float>(n % 7) - 0.9f, r = -l;
      eq.process(l, r);
    }
    setEqualizer(eq, db, -db);
    for (int n = 0; n < 4800; ++n) {  // the gains glide to 0 dB, the filters' ringing dies away
      float l = 0.3f * static_cast<float>(n % 7) - 0.9f, r = -l;
      eq.process(l, r);
    }
    // The same settings are given once more after the glide has ended, and `active` is checked
    // only then: while gains still move or filters ring, switching off would cut the sound short.
    setEqualizer(eq, db, -db);
    EXPECT_FALSE(eq.active);
    Equalizer before = eq;
    for (float x : {0.5f, -0.25f, 1e-3f}) {
      float l = x, r = -x;
      eq.process(l, r);
      EXPECT_EQ(l, x);
      EXPECT_EQ(r, -x);
    }
    EXPECT_EQ(std::memcmp(&eq, &before, sizeof eq), 0) << db;
  }
}

TEST_F(EqualizerTest, EitherShelfSwitchesItOn) {
  struct Case {
    float low, high;
    bool active;
  };
  // The limit applies to the size of each gain on its own and is exclusive: 0.05 on both shelves
  // stays off because the two are not added up.
  for (Case c : {Case{0.051f, 0, true}, Case{0, -0.051f, true}, Case{0.05f, 0.05f, false}}) {
    Equalizer eq{};
    setEqualizer(eq, c.low, c.high);
    EXPECT_EQ(eq.active, c.active) << c.low << " " << c.high;
  }
}

TEST_F(EqualizerTest, NewSettingsKeepTheFilterStates) {
  Equalizer eq{};
  setEqualizer(eq, -12.0f, 6.0f);
  for (int n = 0; n < 100; ++n) {
    float l = (n & 4) ? 0.5f : -0.5f, r = 0.2f;
    eq.process(l, r);
  }
  Equalizer before = eq;
  setEqualizer(eq, 3.0f, -3.0f);
  // Only the four state values of each section are compared, since the gains are meant to move.
  // Clearing the states on a new setting would make the output jump.
  for (const auto& [now, was] : {std::pair{&eq.low, &before.low}, std::pair{&eq.mid, &before.mid},
                                 std::pair{&eq.high, &before.high}}) {
    EXPECT_EQ(now->z1L, was->z1L);
    EXPECT_EQ(now->z2L, was->z2L);
    EXPECT_EQ(now->z1R, was->z1R);
    EXPECT_EQ(now->z2R, was->z2R);
  }
}

// At 0 dB a bell's numerator and denominator are equal, so the terms cancel and the output must
// match the input exactly, not just closely.
TEST_F(EqualizerTest, BellAtZeroDecibelsIsTheIdentity) {
  for (float q : {0.3f, 0.7f, 4.0f}) {
    Biquad bell{};
    bell.setBell(1000.0f, 0.0f, q);
    for (int n = 0; n < 500; ++n) {
      float x = static_cast<float>(std::sin(n * 0.37) + 0.3 * std::sin(n * 2.1));
      float l = x, r = -0.5f * x;
      bell.process(l, r);
      ASSERT_EQ(l, x) << n;
      ASSERT_EQ(r, -0.5f * x) << n;
    }
  }
}

TEST_F(EqualizerTest, BellLiftsItsCentreOverABandSetByQ) {
  struct Case {
    float q;
    double hz, gainDb;
  };
  // Q changes the width but not the gain at the centre: an octave above it, 2.84 dB are left at Q
  // 0.7 but only 0.63 at Q 2, the same as an octave below.
  for (Case c : {Case{0.7f, 1000, 6.0}, Case{0.7f, 2000, 2.84}, Case{0.7f, 20, 0.0},
                 Case{2.0f, 1000, 6.0}, Case{2.0f, 2000, 0.63}, Case{2.0f, 500, 0.63}}) {
    Biquad bell{};
    bell.setBell(1000.0f, 6.0f, c.q);
    EXPECT_NEAR(sineGainDb([&](float& l, float& r) { bell.process(l, r); }, c.hz), c.gainDb, 0.1)
        << "Q " << c.q << " at " << c.hz << " Hz";
  }
}

TEST_F(EqualizerTest, ChannelsKeepTheirOwnStates) {
  Biquad shelf{};
  shelf.setShelf(120.0f, -12.0f, false);
  for (int n = 0; n < 200; ++n) {
    float l = (n % 50 < 25) ? 1.0f : -1.0f, r = 0.0f;
    shelf.process(l, r);
    ASSERT_EQ(r, 0.0f);
  }
  EXPECT_EQ(shelf.z1R, 0.0f);
  EXPECT_EQ(shelf.z2R, 0.0f);
  // A moving left state shows that the filter really ran, so the zeros on the right are not those
  // of an idle section.
  EXPECT_NE(shelf.z1L, 0.0f);
}

TEST_F(EqualizerTest, CornerIsHeldBetweenTwentyHertzAndFortyFivePercentOfTheRate) {
  struct Case {
    float hz, heldAt;
    bool high;
  };
  // At 48 kHz the upper limit is 0.45 · 48000 = 21600 Hz. Both records start zeroed, so equal
  // bytes mean equal coefficients.
  for (Case c : {Case{30000, 21600, true}, Case{5, 20, false}, Case{-100, 20, true}}) {
    Biquad held{}, reference{};
    held.setShelf(c.hz, 6.0f, c.high);
    reference.setShelf(c.heldAt, 6.0f, c.high);
    EXPECT_EQ(std::memcmp(&held, &reference, sizeof held), 0) << c.hz;
    held.setBell(c.hz, 6.0f, 1.0f);
    reference.setBell(c.heldAt, 6.0f, 1.0f);
    EXPECT_EQ(std::memcmp(&held, &reference, sizeof held), 0) << c.hz;
  }
}

}  // namespace

namespace {

// processBlock runs both channels in one vector once no gain glides, and
// sample by sample while one does: blocks of any size, with settings that
// start, change and end glides mid-block and switch the equaliser on and off,
// must give what process() gives sample by sample, output and state.
TEST_F(EqualizerTest, BlocksMatchSampleBySample) {
  // The first row applies at once and its repeat runs without a glide. Later rows glide to new
  // gains, down to 0 dB, where repeats let the equaliser switch off, and up again on one shelf
  // only.
  const float settings[][2] = {{6.0f, -6.0f}, {6.0f, -6.0f}, {-12.0f, 3.0f}, {0.0f, 0.0f},
                               {0.0f, 0.0f},  {0.0f, 0.0f},  {9.0f, 0.0f},   {9.0f, 0.0f}};
  // A glide lasts 240 samples at 48 kHz: the short blocks stay inside it, while a glide started
  // with a block of 333 ends in the middle of it.
  for (int block : {1, 5, 64, 128, 333}) {
    SCOPED_TRACE(block);
    // Both equalisers live through all the settings, so a difference in state left by one block
    // would carry into the next.
    Equalizer single{}, blocked{};
    u32 noise = 99u;
    for (const auto& setting : settings) {
      setEqualizer(single, setting[0], setting[1]);
      setEqualizer(blocked, setting[0], setting[1]);
      std::vector<float> left(block), right(block);
      for (int i = 0; i < block; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits of the noise, less 2^23, scaled by 2^-23, give values from -1 to just
        // below 1 that a float holds exactly.
        left[i] = static_cast<float>(static_cast<int>(noise >> 8) - (1 << 23)) * 0x1p-23f;
        right[i] = -0.25f * left[i];
      }
      // Both ways of processing work in place, so the expected output needs its own copies of the
      // input.
      std::vector<float> expectedLeft(left), expectedRight(right);
      for (int i = 0; i < block; ++i) single.process(expectedLeft[i], expectedRight[i]);
      processBlock(blocked, left.data(), right.data(), block);
      // Comparing bytes allows no rounding difference: the vector path has to produce the same
      // floats as process().
      ASSERT_EQ(std::memcmp(left.data(), expectedLeft.data(), block * sizeof(float)), 0);
      ASSERT_EQ(std::memcmp(right.data(), expectedRight.data(), block * sizeof(float)), 0);
      for (auto [b, s] : {std::pair{&blocked.low, &single.low}, std::pair{&blocked.mid, &single.mid},
                          std::pair{&blocked.high, &single.high}}) {
        ASSERT_EQ(std::memcmp(b, s, sizeof(Biquad)), 0);
      }
      // The glides' `left` and the switch must agree as well, or later blocks could part even
      // where this one matched.
      ASSERT_EQ(blocked.lowDb.left, single.lowDb.left);
      ASSERT_EQ(blocked.highDb.left, single.highDb.left);
      ASSERT_EQ(blocked.active, single.active);
    }
  }
}

}  // namespace
