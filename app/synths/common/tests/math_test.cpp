// Scalar primitives: the fast exponent/log, tanh, table sine, rounding and the
// finiteness tests.
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>

#include "engine_fixture.h"

using namespace kelo;

namespace {

TEST(Exp2, ExactAtEveryWholeNumberInRange) {
  // ldexp builds each power of two exactly and EXPECT_EQ leaves no tolerance, so the fast exponent
  // must add no rounding error at a whole number. The loop includes both clamp limits, -60 and 60.
  for (int n = -60; n <= 60; ++n)
    EXPECT_EQ(exp2f_(static_cast<float>(n)), std::ldexp(1.0f, n)) << n;
}

TEST(Exp2, ClampsItsArgumentToPlusMinusSixty) {
  EXPECT_EQ(exp2f_(-100.0f), exp2f_(-60.0f));
  EXPECT_EQ(exp2f_(-1e30f), exp2f_(-60.0f));
  EXPECT_EQ(exp2f_(100.0f), exp2f_(60.0f));
  EXPECT_EQ(exp2f_(60.0f), std::ldexp(1.0f, 60));
}

TEST(Exp2, FollowsTheTrueCurveBetweenWholeNumbers) {
  // The step does not divide 1, so the samples fall at ever different fractions between whole
  // numbers. Dividing by the truth makes the error relative: 2e-4 is equally strict at 2^-20 and
  // at 2^20.
  for (float x = -20.0f; x <= 20.0f; x += 0.0137f) {
    double truth = std::exp2(static_cast<double>(x));
    EXPECT_NEAR(exp2f_(x) / truth, 1.0, 2e-4) << x;
  }
}

// log2(1e-30) is -30 · 3.3219 = -99.66. 1e-35 is positive but lies below that floor, so it has to
// give the same result as zero and the negatives.
TEST(Log2, FloorsZeroAndNegativesAtTheLogOfTenToTheMinusThirty) {
  for (float x : {0.0f, -0.0f, -1.0f, -1e30f, 1e-35f}) {
    float y = log2f_(x);
    EXPECT_FALSE(std::isnan(y)) << x;
    EXPECT_NEAR(y, -99.66f, 0.01f) << x;
  }
}

TEST(Log2, ExactAtPowersOfTwoAndCloseElsewhere) {
  for (int n = -30; n <= 30; ++n) EXPECT_EQ(log2f_(std::ldexp(1.0f, n)), static_cast<float>(n));
  // Multiplying by 1.013 gives each octave about the same number of samples, where a fixed step
  // would hardly touch the small values. The tolerance is absolute, in octaves.
  for (float x = 0.001f; x < 1000.0f; x *= 1.013f)
    EXPECT_NEAR(log2f_(x), std::log2(static_cast<double>(x)), 0.007) << x;
}

TEST(DbGain, ConvertsDecibelsToAmplitude) {
  EXPECT_EQ(dbGain(0.0f), 1.0f);
  // The gain is 10^(dB / 20), so -6.0206 dB halves the amplitude and 20 dB makes it ten times
  // larger.
  EXPECT_NEAR(dbGain(-6.0206f), 0.5f, 1e-6f);
  EXPECT_NEAR(dbGain(20.0f), 10.0f, 2e-3f);
  EXPECT_NEAR(dbGain(-12.0f), 0.2512f, 1e-4f);
}

TEST(Tanh, OddRisingAndCloseToTheTrueCurveNearZero) {
  EXPECT_EQ(tanhf_(0.0f), 0.0f);
  // Starting from the first sample makes the first comparison one of equal values. After that each
  // output may fall below the one before it by rounding only.
  float previous = tanhf_(-4.0f);
  for (float x = -4.0f; x <= 4.0f; x += 0.01f) {
    EXPECT_EQ(tanhf_(-x), -tanhf_(x));
    EXPECT_GE(tanhf_(x), previous - 1e-6f) << x;  // flat at ±3, where it touches ±1
    previous = tanhf_(x);
  }
  for (float x = -0.5f; x <= 0.5f; x += 0.01f) EXPECT_NEAR(tanhf_(x), std::tanh(x), 0.004f) << x;
}

TEST(Tanh, PeaksSlightlyAboveOneAtFourThenSnapsToOne) {
  EXPECT_NEAR(tanhf_(3.0f), 1.0f, 1e-6f);
  // The output overshoots 1 before the snap, so code that uses tanhf_ as a limiter has to allow
  // for peaks of about 1.006, and for a small jump down to 1 just past an input of 4.
  EXPECT_NEAR(tanhf_(4.0f), 1.006f, 0.001f);
  EXPECT_EQ(tanhf_(4.0001f), 1.0f);
  EXPECT_EQ(tanhf_(1e9f), 1.0f);
  EXPECT_NEAR(tanhf_(-4.0f), -1.006f, 0.001f);
  EXPECT_EQ(tanhf_(-4.0001f), -1.0f);
  EXPECT_EQ(tanhf_(-1e9f), -1.0f);
}

using SineTest = EngineTest;

TEST_F(SineTest, HitsTheQuarterPointsForAnyWrapOfThePhase) {
  struct Case {
    float phase, value;
  };
  // Phases count whole turns, and only the fraction above the floor matters: -1.75 lies 0.25 above
  // -2 and gives 1, while 7.75 lies 0.75 above 7 and gives -1.
  for (Case c : {Case{0.0f, 0.0f}, Case{0.25f, 1.0f}, Case{0.75f, -1.0f}, Case{-0.75f, 1.0f},
                 Case{-0.25f, -1.0f}, Case{1.25f, 1.0f}, Case{-1.75f, 1.0f}, Case{7.75f, -1.0f}})
    EXPECT_EQ(sin01(c.phase), c.value) << c.phase;
  EXPECT_NEAR(sin01(0.5f), 0.0f, 1e-6f);
  EXPECT_NEAR(sin01(1.0f), 0.0f, 1e-6f);
}

TEST_F(SineTest, InterpolatesTheTrueSine) {
  for (float phase = -3.0f; phase < 3.0f; phase += 0.000731f) {
    double truth = std::sin(2.0 * M_PI * static_cast<double>(phase));
    // ASSERT stops at the first miss; the loop takes about 8200 steps, and a broken table would
    // otherwise report nearly all of them.
    ASSERT_NEAR(sin01(phase), truth, 1e-6) << phase;
  }
}

TEST_F(SineTest, TableEndsWithAGuardAtZero) {
  // The table holds one entry more than SINE_TABLE_SIZE. This extra one closes the turn, so its
  // value has to match the sine at phase 0.
  EXPECT_NEAR(sinTable[SINE_TABLE_SIZE], 0.0f, 1e-6f);
  EXPECT_EQ(sinTable[SINE_TABLE_SIZE / 4], 1.0f);
  EXPECT_EQ(sinTable[3 * SINE_TABLE_SIZE / 4], -1.0f);
}

TEST_F(SineTest, PhasesJustBelowAWholeNumberReadTheTableStartNotPastItsEnd) {
  // fract rounds these phases up to exactly 1, the table's end again. A NaN in
  // the guard shows any read at the end: there only a share of 0 would hide it.
  const float guard = sinTable[SINE_TABLE_SIZE];
  sinTable[SINE_TABLE_SIZE] = NAN;
  // Floats just below 1 are 2^-24 apart, so anything closer to 1 than half of that, about 2.98e-8,
  // rounds up to 1. -2.9e-8 is just inside this limit.
  for (float phase : {-1e-9f, -1e-30f, -2.9e-8f}) {
    ASSERT_EQ(fract(phase), 1.0f) << phase;
    // NaN compares unequal to everything, so a result tainted by the guard fails here.
    EXPECT_EQ(sin01(phase), 0.0f) << phase;
  }
  sinTable[SINE_TABLE_SIZE] = guard;
}

TEST_F(SineTest, CosineAndTangentFollowFromTheSine) {
  // The cosine is the sine a quarter turn later: phases 0 and 0.5 correspond to 0.25 and 0.75,
  // where the sine is exact, so no tolerance is needed.
  EXPECT_EQ(cos01(0.0f), 1.0f);
  EXPECT_EQ(cos01(0.5f), -1.0f);
  // An eighth of a turn is 45 degrees, whose tangent is 1; a twelfth is 30 degrees, or π / 6.
  EXPECT_NEAR(tan01(0.125f), 1.0f, 1e-5f);
  EXPECT_NEAR(tan01(1.0f / 12.0f), std::tan(M_PI / 6.0), 1e-5);
}

TEST(Rounding, FloorAndFraction) {
  struct Case {
    float x;
    int floor;
    float fraction;
  };
  // Floor goes down, not towards zero, and the fraction is measured up from it: -3.5 gives -4 and
  // 0.5, never a negative fraction. Negative whole numbers must not drop a further step.
  for (Case c :
       {Case{-0.5f, -1, 0.5f}, Case{2.0f, 2, 0.0f}, Case{-0.25f, -1, 0.75f}, Case{-2.0f, -2, 0.0f},
        Case{0.0f, 0, 0.0f}, Case{1.75f, 1, 0.75f}, Case{-3.5f, -4, 0.5f}}) {
    EXPECT_EQ(floori(c.x), c.floor) << c.x;
    EXPECT_EQ(fract(c.x), c.fraction) << c.x;
  }
}

TEST(Rounding, TruncationOfOutsideValuesSaturatesAndMapsNanToZero) {
  struct Case {
    float x;
    int whole;
  };
  // Unlike floori, truncInt goes towards zero, so -2.9 gives -2. In C++ a plain cast of NaN or of
  // 3e9 to int is undefined, hence the fixed results for them. -2147483648 is exactly INT_MIN and
  // still in range.
  for (Case c : {Case{2.9f, 2}, Case{-2.9f, -2}, Case{0.0f, 0}, Case{NAN, 0}, Case{3e9f, INT_MAX},
                 Case{INFINITY, INT_MAX}, Case{-3e9f, INT_MIN}, Case{-INFINITY, INT_MIN},
                 Case{-2147483648.0f, INT_MIN}})
    EXPECT_EQ(truncInt(c.x), c.whole) << c.x;
}

TEST(Finiteness, OnlyNanAndInfinitiesAreNotFinite) {
  const float nanBits = std::bit_cast<float>(0xFFC00001u);     // negative NaN with a payload
  const float signalling = std::bit_cast<float>(0x7F800001u);  // the NaN closest to infinity
  // 1e-45f and -1.17549421e-38f are the ends of the subnormal range, where the exponent bits are
  // all zero.
  for (float x : {0.0f, -0.0f, 1e-45f, -1.17549421e-38f, 1.0f, -3e38f, FLT_MAX, -FLT_MAX, NAN, -NAN,
                  nanBits, signalling, INFINITY, -INFINITY}) {
    EXPECT_EQ(isFinite(x), std::isfinite(x)) << x;
  }
}

TEST(Finiteness, ABlockIsFiniteUnlessOneOfItsFramesIsNot) {
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    for (int at : {0, 63, 127}) {
      float block[129];
      // The good frames are extreme on purpose: a test that merely summed the block would overflow
      // to infinity on two FLT_MAX frames and wrongly reject it.
      for (int i = 0; i < 129; ++i) block[i] = i % 2 == 0 ? FLT_MAX : -1e-45f;
      EXPECT_TRUE(allFinite(block, 128));
      block[at] = bad;
      EXPECT_FALSE(allFinite(block, 128)) << bad << " at " << at;
      // The count excludes the bad frame here and just includes it in the next check. With at = 0
      // this also requires an empty block to count as finite.
      EXPECT_TRUE(allFinite(block, at)) << "the frames before " << at;
      EXPECT_FALSE(allFinite(block, at + 1));
    }
  }
}

using TimeConstantTest = EngineTest;

TEST_F(TimeConstantTest, DecayFallsSixtyDecibelsInItsTime) {
  for (float seconds : {0.01f, 0.1f, 1.0f}) {
    int samples = static_cast<int>(seconds * sampleRate);
    // The coefficient multiplies the level once per sample, so raising it to the number of samples
    // gives the level after the whole time. -60 dB is a factor of 0.001.
    double level = std::pow(static_cast<double>(decayCoef(seconds)), samples);
    EXPECT_NEAR(toDb(level), -60.0, 0.25) << seconds;
  }
  // A time of zero must still give a usable coefficient; NaN would fail this comparison too.
  EXPECT_GT(decayCoef(0.0f), 0.0f);
  // 481 is 0.01 s at 48000 samples per second, plus 1.
  EXPECT_NEAR(smoothingCoef(0.01f), std::exp(-1.0 / 481.0), 1e-4);
}

}  // namespace
