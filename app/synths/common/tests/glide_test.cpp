// Glide: settings that move in straight lines instead of steps.
#include <cmath>
#include <vector>

#include "engine_fixture.h"

using namespace kelo;

namespace {

using GlideTest = EngineTest;

// The first entry is the value after one step, not the starting value, and the glide passed in
// stays advanced for the caller.
std::vector<float> run(Glide& glide, int samples) {
  std::vector<float> values;
  for (int n = 0; n < samples; ++n) values.push_back(glide.next());
  return values;
}

TEST_F(GlideTest, AFreshGlideTakesItsFirstValueAtOnce) {
  Glide glide{};
  glide.set(0.6f);
  EXPECT_FALSE(glide.moving());
  EXPECT_EQ(glide.next(), 0.6f);
  glide.set(0.6f);  // the same value again: nothing moves
  EXPECT_FALSE(glide.moving());
}

TEST_F(GlideTest, ANewValueIsReachedInEqualStepsAfterFiveMilliseconds) {
  struct Case {
    float rate, from, to;
    int samples;
  };
  // Five milliseconds are 0.005 · rate samples: 240 at 48 kHz, while 220.5 at 44.1 kHz becomes
  // 221.
  for (Case c : {Case{48000, 0.6f, 1.0f, 240}, Case{44100, 1.0f, 0.0f, 221},
                 Case{96000, -12.0f, 12.0f, 480}, Case{192000, 0.0f, 0.5f, 960}}) {
    sampleRate = c.rate;
    Glide glide{};
    glide.set(c.from);
    glide.set(c.to);
    std::vector<float> values = run(glide, c.samples + 10);
    float step = (c.to - c.from) / static_cast<float>(c.samples);
    // The last step is left out here because it is held to more below: it must land on the target
    // exactly, with no rounding left over, and stay there.
    for (int n = 0; n + 1 < c.samples; ++n) {
      ASSERT_NEAR(values[n], c.from + step * static_cast<float>(n + 1), 1e-4f)
          << c.rate << " " << n;
    }
    EXPECT_TRUE(glide.target == c.to && !glide.moving());
    for (int n = c.samples - 1; n < c.samples + 10; ++n) EXPECT_EQ(values[n], c.to) << n;
  }
}

TEST_F(GlideTest, ANewValueOnTheWayTurnsFromWhereTheValueIs) {
  Glide glide{};
  glide.set(0.0f);
  glide.set(1.0f);
  run(glide, 120);  // half way
  glide.set(0.0f);
  std::vector<float> values = run(glide, 240);
  // The new glide takes the full 240 samples for the remaining 0.5, so its first value is 0.5 -
  // 0.5/240 ≈ 0.4979.
  EXPECT_NEAR(values[0], 0.5f - 0.5f / 240.0f, 1e-5f);
  EXPECT_EQ(values.back(), 0.0f);
  float largest = 0.0f;
  for (size_t n = 1; n < values.size(); ++n) {
    largest = std::fmax(largest, std::fabs(values[n] - values[n - 1]));
  }
  EXPECT_LT(largest, 1.0f / 240.0f);
}

TEST_F(GlideTest, SkippingABlockEndsWhereStepping) {
  Glide stepped{}, skipped{};
  for (Glide* glide : {&stepped, &skipped}) {
    glide->set(0.2f);
    glide->set(0.9f);
  }
  run(stepped, 100);
  skipped.skip(100);
  // The match is exact, so skip(100) has to end on the same float as 100 calls of next().
  EXPECT_EQ(skipped.value, stepped.value);
  // Only 140 samples of the glide are left, so skipping 1000 must stop at the target and not run
  // past it.
  skipped.skip(1000);
  EXPECT_EQ(skipped.value, 0.9f);
  EXPECT_FALSE(skipped.moving());
}

TEST_F(GlideTest, ANotANumberPassesThroughAndTheNextValueIsTakenAtOnce) {
  Glide glide{};
  glide.set(0.5f);
  glide.set(NAN);
  EXPECT_TRUE(std::isnan(run(glide, 240).back()));
  // No straight line can start from a NaN, as each step would be NaN too, so the next value has to
  // be taken without a glide.
  glide.set(0.7f);
  EXPECT_FALSE(glide.moving());
  EXPECT_EQ(glide.next(), 0.7f);
}

}  // namespace
