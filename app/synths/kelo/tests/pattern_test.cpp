// Pattern rendering, and that the pattern is what the player plays.
#include <algorithm>

#include "engine_fixture.h"

namespace kelo::testing {
namespace {

using PatternTest = EngineTest;

// One hit of the generated list. Time counts steps from the start of the first bar, so 16.5 is
// half a step into the second bar when bars have 16 steps.
struct PatternHit {
  float time;
  int slot;
  float velocity;
};

// Copies the list out of the engine's buffer, so that two results can be held side by side. The
// buffer starts with the count, then takes three floats per hit: hit 2 begins at index 7.
std::vector<PatternHit> pattern(int bars, int variation) {
  int n = generatePattern(bars, variation);
  EXPECT_EQ(patternPtr()[0], static_cast<float>(n));
  std::vector<PatternHit> hits;
  for (int k = 0; k < n; ++k) {
    const float* hit = patternPtr() + 1 + 3 * k;
    hits.push_back({hit[0], static_cast<int>(hit[1]), hit[2]});
  }
  return hits;
}

TEST_F(PatternTest, NoBarsNoHits) {
  for (int bars : {0, -4}) {
    // A stale count, to show that the empty call writes the 0 itself.
    patternOut[0] = 99.0f;
    EXPECT_EQ(generatePattern(bars, 0), 0);
    EXPECT_EQ(patternOut[0], 0.0f);
  }
}

TEST_F(PatternTest, FullMasksGiveOneHitPerLaneAndStep) {
  for (int slot = 0; slot < SLOTS; ++slot) setMaskLane(slot, 0xFFFF);
  params[P_fill] = 0;
  std::vector<PatternHit> hits = pattern(4, 0);
  ASSERT_EQ(hits.size(), 4u * 16 * 8);
  for (size_t k = 0; k < hits.size(); ++k) {
    // The list runs step by step and by pad within a step: entry 19 is step 2, slot 3.
    int step = static_cast<int>(k / 8);
    EXPECT_EQ(hits[k].slot, static_cast<int>(k % 8));
    EXPECT_GE(hits[k].time, static_cast<float>(step));
    EXPECT_LE(hits[k].time, static_cast<float>(step) + 0.9f);
  }
  EXPECT_EQ(steps(), 16);
  EXPECT_EQ(stepBeats(), 0.25f);
}

TEST_F(PatternTest, TheListStopsAt4096Hits) {
  for (int slot = 0; slot < SLOTS; ++slot) {
    setMaskLane(slot, 0xFFFF);
    params[P_r1Ratchet + LANE_STRIDE * slot] = 1.0f;
  }
  // 32 bars of 16 steps on 8 lanes are 4096 hits before a single roll repeat, so the repeats have
  // to run into the cap.
  EXPECT_EQ(generatePattern(32, 0), PATTERN_MAX_HITS);
  EXPECT_EQ(patternOut[0], 4096.0f);
}

TEST_F(PatternTest, SameSettingsSameListAndTheModulationIsSampledOnce) {
  params[P_complexity] = 0.7f;
  // LFO 1 on density for every lane: the list uses the value at the call
  float* slot = params + FIRST_SLOT;
  slot[0] = S_LFO1;
  slot[1] = P_density + 1;
  slot[2] = -0.5f;
  slot[3] = 0.5f;
  // Nothing is rendered between the two calls, so the LFO stands still and both must sample the
  // same density.
  std::vector<PatternHit> first = pattern(8, 5);
  std::vector<PatternHit> second = pattern(8, 5);
  ASSERT_EQ(first.size(), second.size());
  for (size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(first[k].time, second[k].time);
    EXPECT_EQ(first[k].velocity, second[k].velocity);
  }
  render(0, 128 * 60);  // the LFO moves: a new call samples a new density
  lfoValue[0] = -1.0f;
  EXPECT_LT(pattern(8, 5).size(), (lfoValue[0] = 1.0f, pattern(8, 5).size()));
}

// Settings that use every rhythm feature at once, in 12-step bars.
void featureRichRhythm() {
  params[P_groove] = 10;
  params[P_swing] = 0.5f;
  params[P_humanize] = 1.0f;
  params[P_fill] = 2;
  params[P_evolve] = 0.7f;
  params[P_phrase] = 4;
  params[P_density] = 0.7f;
  params[P_complexity] = 0.6f;
  for (int slot = 0; slot < SLOTS; ++slot) params[P_r1Ratchet + LANE_STRIDE * slot] = 0.8f;
  params[P_r3Mode] = LANE_EUCLID;
  params[P_r3Hits] = 5;
  params[P_r3Rotate] = 2;
  params[P_r4Mode] = LANE_STEPS;
  params[P_r4Steps] = 0b101101011011;
  params[P_r4Chance] = 0.8f;
  params[P_r6Accent] = 1.0f;
  params[P_r8Mode] = LANE_OFF;
  // A macro holding lane 2's chance down and the swing up, through the matrix.
  params[P_macro3] = 0.5f;
  float* slot = params + FIRST_SLOT;
  slot[0] = S_MACRO3;
  slot[1] = P_r2Chance + 1;
  slot[2] = slot[3] = -0.6f;
  slot += SLOT_STRIDE;
  slot[0] = S_MACRO3;
  slot[1] = P_swing + 1;
  slot[2] = slot[3] = 0.2f;  // already at the top: held at 0.5
}

TEST_F(PatternTest, ThePatternIsThePerformance) {
  featureRichRhythm();
  const int bars = 8, variation = 3;
  // The key's distance from RHYTHM_KEY picks the variation, which must be the one handed to
  // pattern() below.
  noteOn(RHYTHM_KEY + variation, 1.0f);
  // A step of this groove lasts 8000 frames at the default tempo, so 8 bars of 12 steps take
  // 768000.
  std::vector<HeardHit> heard = renderAndListen(bars * 12 * 8000L, {1});
  std::vector<PatternHit> written = pattern(bars, variation);

  // The player drops roll repeats that fall beyond their step; the list keeps them.
  std::vector<HeardHit> expected;
  int late = 0, rolls = 0;
  float mainTime = -1.0f, mainVelocity = 0.0f;
  int mainSlot = -1;
  for (const PatternHit& hit : written) {
    float since = hit.time - mainTime;
    auto near = [since](float share) { return std::fabs(since - share) < 1e-3f; };
    // The list does not mark repeats, so they are recognised by pad, by exactly three quarters of
    // the main hit's velocity and by their distance from it. A repeat leaves mainTime alone, so
    // the second one of a triple roll is measured at two thirds, not one third.
    bool repeat = hit.slot == mainSlot && hit.velocity == 0.75f * mainVelocity &&
                  (near(0.5f) || near(1.0f / 3.0f) || near(2.0f / 3.0f));
    if (!repeat) {
      mainTime = hit.time;
      mainVelocity = hit.velocity;
      mainSlot = hit.slot;
    } else {
      ++rolls;
      // A main hit at 3.6 with a repeat half a step later gives 4.1, which is past the boundary at
      // 4 and never played; a repeat a third later, at 3.93, still is.
      if (hit.time >= std::floor(mainTime) + 1.0f) {
        ++late;
        continue;
      }
    }
    // A hit sounds on the first whole frame at or after its time: 10000.24 becomes 10001.
    expected.push_back({std::lround(std::ceil(hit.time * 8000.0f)), hit.slot, hit.velocity});
  }
  EXPECT_GT(rolls, 10);
  // Without a late repeat the filter above would go untested, and the comparison would pass while
  // proving less.
  EXPECT_GT(late, 0) << "no late repeat: the settings do not exercise the difference";

  // Sorting by pad first keeps the pairs aligned: hits of two pads that lie a frame apart could
  // otherwise swap places between the lists.
  auto bySlotAndFrame = [](const HeardHit& a, const HeardHit& b) {
    return a.slot != b.slot ? a.slot < b.slot : a.frame < b.frame;
  };
  std::sort(heard.begin(), heard.end(), bySlotAndFrame);
  std::sort(expected.begin(), expected.end(), bySlotAndFrame);
  ASSERT_EQ(heard.size(), expected.size());
  for (size_t k = 0; k < heard.size(); ++k) {
    EXPECT_EQ(heard[k].slot, expected[k].slot) << k;
    // The player and the list reach a time by different arithmetic, so one frame of rounding is
    // allowed; velocities must match exactly.
    EXPECT_NEAR(heard[k].frame, expected[k].frame, 1) << "hit " << k << " pad " << heard[k].slot;
    EXPECT_EQ(heard[k].velocity, expected[k].velocity) << k;
  }
}

}  // namespace
}  // namespace kelo::testing
