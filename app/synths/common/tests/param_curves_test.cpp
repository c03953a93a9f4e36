// Moving parameter values inside their ranges: normalise, denormalise, modulated.
#include "engine_fixture.h"

using namespace kelo;

namespace {

constexpr ParamInfo TUNE{-24.0f, 24.0f, 0.0f, 0};
constexpr ParamInfo DECAY{0.02f, 4.0f, 0.02f, 1};
constexpr ParamInfo LFO_RATE{0.02f, 30.0f, 0.02f, 1};
constexpr ParamInfo LEVEL{0.0f, 1.0f, 0.0f, 0};
constexpr ParamInfo PLACEHOLDER_LOG{0.0f, 1.0f, 0.1f, 1};  // a log range reaching down to 0
constexpr ParamInfo EMPTY{1.0f, 1.0f, 0.0f, 0};

// The logarithmic curves are as accurate as the fast log2 (about 0.006 absolute):
// shares within 0.001, values within 0.3 %.
constexpr float LOG_SHARE_ERROR = 1e-3f;
constexpr float LOG_VALUE_ERROR = 3e-3f;

TEST(ParamCurves, NormaliseAndDenormaliseReferencePoints) {
  struct Case {
    ParamInfo info;
    float value, share;
  };
  for (Case c :
       {Case{TUNE, -24.0f, 0.0f}, Case{TUNE, 0.0f, 0.5f}, Case{TUNE, 24.0f, 1.0f},
        Case{TUNE, -12.0f, 0.25f}, Case{LEVEL, 0.8f, 0.8f}, Case{DECAY, 0.02f, 0.0f},
        Case{DECAY, 4.0f, 1.0f}, Case{DECAY, 0.282843f, 0.5f}, Case{LFO_RATE, 0.774597f, 0.5f}}) {
    bool log = c.info.curve == 1;
    EXPECT_NEAR(normalise(c.info, c.value), c.share, log ? LOG_SHARE_ERROR : 1e-6f) << c.value;
    EXPECT_NEAR(denormalise(c.info, c.share), c.value, log ? LOG_VALUE_ERROR * c.value : 1e-6f)
        << c.share;
  }
}

TEST(ParamCurves, LogarithmicEdges) {
  EXPECT_EQ(normalise(DECAY, 0.02f), 0.0f);
  EXPECT_EQ(normalise(DECAY, 0.0f), 0.0f);
  EXPECT_EQ(normalise(DECAY, -3.0f), 0.0f);
  EXPECT_EQ(denormalise(DECAY, 0.0f), 0.02f);
  EXPECT_EQ(denormalise(DECAY, -5.0f), 0.02f);
  // Share 1 lands on the top within the accuracy of the fast exp/log pair.
  EXPECT_NEAR(denormalise(DECAY, 1.0f), 4.0f, 4.0f * LOG_VALUE_ERROR);
  EXPECT_NEAR(denormalise(LFO_RATE, 1.0f), 30.0f, 30.0f * LOG_VALUE_ERROR);
  EXPECT_EQ(denormalise(DECAY, 7.0f), denormalise(DECAY, 1.0f));
  // A log range whose floor is 0 gives exactly 0 at share 0.
  EXPECT_EQ(denormalise(PLACEHOLDER_LOG, 0.0f), 0.0f);
}

TEST(ParamCurves, LinearEdges) {
  EXPECT_EQ(denormalise(TUNE, -1.0f), -24.0f);
  EXPECT_EQ(denormalise(TUNE, 2.0f), 24.0f);
  EXPECT_EQ(normalise(TUNE, 48.0f), 1.5f);  // outside the range the share is outside 0 … 1
  EXPECT_EQ(normalise(EMPTY, 1.0f), 0.0f);
}

TEST(ParamCurves, RoundTripKeepsTheShare) {
  for (float share = 0.0f; share <= 1.0f; share += 0.05f) {
    EXPECT_NEAR(normalise(TUNE, denormalise(TUNE, share)), share, 1e-6f);
    EXPECT_NEAR(normalise(DECAY, denormalise(DECAY, share)), share, LOG_SHARE_ERROR);
  }
}

TEST(Modulated, ZeroOffsetPassesTheStoredValueThroughUntouched) {
  const ParamInfo info[3] = {TUNE, DECAY, LEVEL};
  const float params[3] = {100.0f, 0.0f, -7.5f};  // all outside their ranges
  const float mod[3] = {0.0f, 0.0f, -0.0f};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(modulated(params, mod, info, i), params[i]);
}

TEST(Modulated, NonZeroOffsetMovesInsideTheRange) {
  struct Case {
    ParamInfo info;
    float value, offset, expected, tolerance;
  };
  for (Case c : {Case{TUNE, 24.0f, 0.5f, 24.0f, 0.0f}, Case{TUNE, 0.0f, 0.25f, 12.0f, 0.0f},
                 Case{TUNE, 0.0f, -0.5f, -24.0f, 0.0f}, Case{TUNE, 100.0f, 1e-6f, 24.0f, 0.0f},
                 Case{DECAY, 0.4f, -1.0f, 0.02f, 0.0f}, Case{DECAY, 0.0f, 0.001f, 0.02f, 2e-4f},
                 Case{DECAY, 0.02f, 1.0f, 4.0f, 4.0f * LOG_VALUE_ERROR},
                 Case{LEVEL, 0.5f, 0.3f, 0.8f, 1e-6f}}) {
    const float params[1] = {c.value};
    const float mod[1] = {c.offset};
    EXPECT_NEAR(modulated(params, mod, &c.info, 0), c.expected, c.tolerance)
        << c.value << " + " << c.offset;
  }
}

}  // namespace
