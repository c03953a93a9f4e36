// The glue compressor.
#include <cmath>
#include <cstring>

#include "effects.h"
#include "engine_fixture.h"

using namespace kelo;

namespace {

using CompressorTest = EngineTest;

// Output over input in dB once a constant input of `levelDb` has settled.
double settledGainDb(Compressor& compressor, float levelDb) {
  // The level is a linear amplitude, held for 48000 samples (1 s at 48 kHz, over eight of the 120
  // ms release constants these tests set), so the envelope has stopped moving when the gain is
  // read.
  float level = dbGain(levelDb);
  float l = 0.0f, r = 0.0f;
  for (int i = 0; i < 48000; ++i) {
    // process writes its output over its arguments, so both sides are refilled on each pass.
    // Opposite signs with an exact comparison below show that the gain depends on magnitude and is
    // the same for both sides.
    l = level;
    r = -level;
    compressor.process(l, r);
  }
  EXPECT_EQ(r, -l);
  return toDb(l / level);
}

TEST_F(CompressorTest, AtOrBelowTheThresholdOnlyTheMakeupApplies) {
  struct Case {
    float levelDb, makeupDb;
  };
  // The first two cases sit exactly on the threshold, so a soft knee that starts reducing early
  // would fail here.
  for (Case c : {Case{-11.4f, 1.5f}, Case{-11.4f, 0.0f}, Case{-20.0f, 1.5f}, Case{-60.0f, 5.0f}}) {
    Compressor compressor{};
    compressor.set(-11.4f, 2.4f, 8.0f, 120.0f, c.makeupDb, 1.0f);
    EXPECT_NEAR(settledGainDb(compressor, c.levelDb), c.makeupDb, 0.01) << c.levelDb;
  }
}

TEST_F(CompressorTest, AboveTheThresholdTheRatioSetsTheReduction) {
  struct Case {
    float thresholdDb, ratio, overDb, reductionDb;
  };
  // The expected reduction is over · (1 − 1/ratio): 12 dB over at 2.4:1 gives 12 · 0.5833 = 7 dB.
  // Unclamped, a ratio of 0.5 would give 10 · (1 − 2) = −10 dB, a boost.
  for (Case c : {Case{-11.4f, 2.4f, 12.0f, 7.0f}, Case{-20.0f, 4.0f, 8.0f, 6.0f},
                 Case{-6.0f, 1.5f, 6.0f, 2.0f}, Case{-10.0f, 1.0f, 10.0f, 0.0f},
                 Case{-10.0f, 0.5f, 10.0f, 0.0f}}) {  // ratios below 1 act as 1
    Compressor compressor{};
    compressor.set(c.thresholdDb, c.ratio, 8.0f, 120.0f, 0.0f, 1.0f);
    EXPECT_NEAR(settledGainDb(compressor, c.thresholdDb + c.overDb), -c.reductionDb, 0.02)
        << "ratio " << c.ratio;
  }
}

TEST_F(CompressorTest, EnvelopeRisesWithTheAttackAndFallsWithTheRelease) {
  Compressor compressor{};
  compressor.set(-20.0f, 4.0f, 8.0f, 120.0f, 0.0f, 1.0f);
  // One time constant after a step the envelope has covered 1 − 1/e of it.
  for (int i = 0; i < 384; ++i) {  // 8 ms
    float l = 1.0f, r = 0.0f;
    compressor.process(l, r);
  }
  EXPECT_NEAR(compressor.envelope, 1.0 - std::exp(-1.0), 0.01);
  // Bring the envelope up to about 1 first, so that after one release constant what remains is 1/e
  // itself, about 0.368.
  for (int i = 0; i < 48000; ++i) {
    float l = 1.0f, r = 0.0f;
    compressor.process(l, r);
  }
  for (int i = 0; i < 5760; ++i) {  // 120 ms
    float l = 0.0f, r = 0.0f;
    compressor.process(l, r);
  }
  EXPECT_NEAR(compressor.envelope, std::exp(-1.0), 0.01);
}

TEST_F(CompressorTest, BothSidesFollowTheLouderOne) {
  Compressor compressor{};
  compressor.set(-20.0f, 4.0f, 8.0f, 120.0f, 0.0f, 1.0f);
  float l = 0.0f, r = 0.0f;
  for (int i = 0; i < 48000; ++i) {
    l = 1.0f;
    r = 0.01f;
    compressor.process(l, r);
  }
  // At −40 dB the right side alone is below the threshold and would pass unchanged; the −15 dB can
  // only come from the left side's level.
  EXPECT_NEAR(toDb(r / 0.01f), -15.0, 0.02);  // 20 dB over at 4:1
}

TEST_F(CompressorTest, MixZeroBypassesWithoutTouchingTheEnvelope) {
  Compressor compressor{};
  setGlue(compressor, 0.0f);
  // Copied after setGlue, so the byte comparison at the end covers only what process changes.
  Compressor before = compressor;
  for (float x : {0.9f, -2.0f, 0.001f}) {
    float l = x, r = x;
    compressor.process(l, r);
    EXPECT_EQ(l, x);
    EXPECT_EQ(r, x);
  }
  EXPECT_EQ(std::memcmp(&compressor, &before, sizeof compressor), 0);
}

TEST_F(CompressorTest, HalfMixBlendsDryAndCompressed) {
  Compressor full{}, half{};
  full.set(-20.0f, 4.0f, 8.0f, 120.0f, 0.0f, 1.0f);
  half.set(-20.0f, 4.0f, 8.0f, 120.0f, 0.0f, 0.5f);
  float lf = 0, rf = 0, lh = 0, rh = 0;
  for (int i = 0; i < 48000; ++i) {
    lf = rf = lh = rh = 0.5f;
    full.process(lf, rf);
    half.process(lh, rh);
  }
  // The mix is linear in amplitude, not in dB: 0.5 dry and about 0.15 compressed give about 0.325.
  EXPECT_NEAR(lh, 0.5f * (0.5f + lf), 1e-6f);
}

TEST_F(CompressorTest, GlueKnobMapsToTheSettings) {
  struct Case {
    float glue, thresholdDb, ratio, makeupDb, mix;
  };
  // With the knob g held to 0 … 1, the rows follow threshold −6 − 18g, ratio 1.5 + 3g and makeup
  // 5g dB; 0.3 gives −11.4, 2.4 and 1.5. The mix is a switch, still 0 at 0.01 and already 1 at
  // 0.02.
  for (Case c : {Case{0.3f, -11.4f, 2.4f, 1.5f, 1.0f}, Case{0.0f, -6.0f, 1.5f, 0.0f, 0.0f},
                 Case{0.01f, -6.18f, 1.53f, 0.05f, 0.0f}, Case{0.02f, -6.36f, 1.56f, 0.1f, 1.0f},
                 Case{1.0f, -24.0f, 4.5f, 5.0f, 1.0f}, Case{3.0f, -24.0f, 4.5f, 5.0f, 1.0f},
                 Case{-1.0f, -6.0f, 1.5f, 0.0f, 0.0f}}) {
    Compressor compressor{};
    setGlue(compressor, c.glue);
    Compressor reference{};
    reference.set(c.thresholdDb, c.ratio, 8.0f, 120.0f, c.makeupDb, c.mix);
    EXPECT_NEAR(compressor.threshold, reference.threshold, 1e-5f) << c.glue;
    EXPECT_NEAR(compressor.ratio, reference.ratio, 1e-6f) << c.glue;
    EXPECT_NEAR(compressor.makeup, reference.makeup, 1e-6f) << c.glue;
    EXPECT_EQ(compressor.attackCoef, reference.attackCoef);
    EXPECT_EQ(compressor.releaseCoef, reference.releaseCoef);
    EXPECT_EQ(compressor.mix, c.mix) << c.glue;
  }
}

}  // namespace
