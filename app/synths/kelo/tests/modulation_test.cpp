// The LFOs and the per-hit modulation snapshot, through the engine.
#include <algorithm>
#include <cmath>
#include <set>

#include "engine_fixture.h"

namespace kelo::testing {
namespace {

using ModulationTest = EngineTest;

// Writes one matrix slot of five floats. The target is a parameter index plus one, because 0 means
// no target, so callers add the 1 themselves. Min and max are the offsets at the source's low and
// high end.
void setSlot(int slot, float src, float dst, float min, float max, float via) {
  float* entry = params + FIRST_SLOT + SLOT_STRIDE * slot;
  entry[0] = src;
  entry[1] = dst;
  entry[2] = min;
  entry[3] = max;
  entry[4] = via;
}

// A hit comes every 768 frames, 16 ms, while the LFO runs at 3 Hz, so 40 hits sample nearly two
// cycles. The long decay keeps the voice sounding while its pitch is checked.
TEST_F(ModulationTest, AnLfoOnTuneGivesEachHitItsOwnFixedPitch) {
  params[P_l1Sync] = 0;  // free running
  params[P_l1Rate] = 3.0f;
  params[P_k1Decay] = 2.0f;
  setSlot(0, S_LFO1, P_k1Tune + 1, -0.5f, 0.5f, S_NONE);
  float lowest = 1e9f, highest = 0.0f;
  for (int n = 0; n < 40; ++n) {
    renderLeft(128 * 5);
    hit(0, 1.0f);
    float hz = drums[0].baseHz;
    renderLeft(128);
    EXPECT_EQ(drums[0].baseHz, hz) << "a sounding voice keeps its pitch";
    lowest = std::min(lowest, hz);
    highest = std::max(highest, hz);
  }
  // Tune's position 0.5 ± 0.5 covers −24 … +24 semitones around 52 Hz.
  EXPECT_LT(lowest, 52.0f / 3.5f);
  // 24 semitones are a factor of 4. Asking for 3.5 leaves room for hits that miss the exact peak.
  EXPECT_GT(highest, 52.0f * 3.5f);
}

// With the macro at 1 the slot gives its max, 1, and the via source scales that by velocity. The
// snapshot is indexed by the plain parameter index, without the slot's plus one.
TEST_F(ModulationTest, MacroScaledByVelocityGivesTheVelocityAsOffset) {
  params[P_macro1] = 1.0f;
  setSlot(0, S_MACRO1, P_k2Level + 1, 0.0f, 1.0f, S_VELOCITY);
  for (float velocity : {0.25f, 0.5f, 1.0f}) {
    hit(1, velocity);
    EXPECT_FLOAT_EQ(drums[1].mod[P_k2Level], velocity);
  }
}

TEST_F(ModulationTest, SlotsOnOneTargetAddUp) {
  setSlot(0, S_MODWHEEL, P_k1Tone + 1, 0.3f, 0.3f, S_NONE);
  setSlot(1, S_MACRO2, P_k1Tone + 1, 0.3f, 0.3f, S_NONE);
  hit(0, 1.0f);
  EXPECT_FLOAT_EQ(drums[0].mod[P_k1Tone], 0.6f);
  EXPECT_FLOAT_EQ(drums[0].tone, 1.0f);  // 0.6 + 0.6 of the range, clamped to the top
}

TEST_F(ModulationTest, SampleAndHoldChangesOncePerCycleAtABlockBoundary) {
  params[P_l1Wave] = 4;  // S&H
  params[P_l1Sync] = 0;
  params[P_l1Rate] = 1.0f;
  std::set<float> values;
  int changes = 0;
  float last = lfoValue[0];
  // 1312 blocks, just under 3.5 s. Stopping half a cycle after the third change keeps rounding at
  // a block edge from altering the count.
  for (int block = 0; block < 48000 * 7 / 2 / 128; ++block) {  // 3.5 s
    render(0, 128);
    if (lfoValue[0] != last) ++changes;
    last = lfoValue[0];
  }
  EXPECT_EQ(changes, 3);  // one new value per second
}

// Phase is counted in cycles: 64 frames at 10 Hz add about 0.0133. Two half blocks must add up to
// one full block, or the LFO speed would depend on how the host splits its calls.
TEST_F(ModulationTest, LfosAdvanceByTheFramesOfEachRenderCall) {
  params[P_l1Sync] = 0;
  params[P_l1Rate] = 10.0f;
  render(0, 64);
  EXPECT_FLOAT_EQ(lfoPhase[0], 10.0f * 64.0f / 48000.0f);
  render(64, 64);
  EXPECT_FLOAT_EQ(lfoPhase[0], 2.0f * 10.0f * 64.0f / 48000.0f);
  // LFO 2 at its default 1/16 sync and 120 bpm: 8 Hz
  EXPECT_FLOAT_EQ(lfoPhase[1], 8.0f * 128.0f / 48000.0f);
}

// Min and max of 1 make a slot that wrongly took part show up as a full offset.
TEST_F(ModulationTest, RestingMatrixLeavesEveryOffsetAtZero) {
  setSlot(0, S_LFO1, 0, 1, 1, 0);        // no target
  setSlot(1, S_NONE, P_volume + 1, 1, 1, 0);  // no source
  setSlot(2, 12, P_volume + 1, 1, 1, 0);      // unknown source
  hit(0, 1.0f);
  for (float offset : drums[0].mod) ASSERT_EQ(offset, 0.0f);
}

}  // namespace
}  // namespace kelo::testing

namespace kelo::testing {
namespace {

using EngineWideTargetsTest = EngineTest;

// Unlike setSlot, takes the plain parameter index and adds the 1 itself.
void useSlot(int slot, float src, int target, float min, float max) {
  float* entry = params + FIRST_SLOT + SLOT_STRIDE * slot;
  entry[0] = src;
  entry[1] = static_cast<float>(target + 1);
  entry[2] = min;
  entry[3] = max;
  entry[4] = S_NONE;
}

float peakOf(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  return peak;
}

TEST_F(EngineWideTargetsTest, AMacroOnVolumeMovesTheOutputLevel) {
  params[P_macro1] = 1.0f;
  useSlot(0, S_MACRO1, P_volume, -0.6f, -0.6f);  // 0.6 − 0.6 of the range: volume 0
  hit(0, 1.0f);
  EXPECT_EQ(peakOf(renderLeft(4800)), 0.0f);
  params[P_macro1] = 0.0f;  // the same slot at the macro's low end: Min applies
  // Max is still −0.6, so sound here shows that the macro at 0 picks min and leaves the volume at
  // 0.6.
  useSlot(0, S_MACRO1, P_volume, 0.0f, -0.6f);
  hit(0, 1.0f);
  EXPECT_GT(peakOf(renderLeft(4800)), 0.1f);
}

TEST_F(EngineWideTargetsTest, TheModWheelOpensTheDrive) {
  useSlot(0, S_MODWHEEL, P_drDrive, 0.0f, 1.0f);
  render(0, 128);
  EXPECT_LT(drive.mix.value, 0.001f) << "wheel down: drive off";
  setModWheel(1.0f);
  // 128 frames are about 2.7 ms, short of the 5 ms glide; the second block brings it to 5.3 ms,
  // where the values must sit exactly on their targets.
  render(0, 128);
  EXPECT_TRUE(drive.mix.moving()) << "the drive fades in";
  render(0, 128);  // the glide's 5 ms are over
  EXPECT_EQ(drive.mix.value, 1.0f);
  EXPECT_EQ(drive.drive.value, 1.0f);
}

TEST_F(EngineWideTargetsTest, LaneChanceAndSwingFollowThePadsModulation) {
  for (int slot = 0; slot < SLOTS; ++slot) setMaskLane(slot, 0xFFFF);
  params[P_humanize] = 0.0f;
  params[P_swing] = 0.0f;
  params[P_macro2] = 1.0f;
  useSlot(0, S_MACRO2, P_r1Chance, -1.0f, -1.0f);  // lane 1 never plays
  useSlot(1, S_MACRO2, P_swing, 1.0f, 1.0f);       // full swing
  int count = generatePattern(1, 0);
  for (int k = 0; k < count; ++k) {
    // The hits start after the first entry, three floats each: time in steps, then the pad. At
    // full swing an odd step is late by 0.33, so step 3 stands at 3.33.
    const float* hit = patternOut + 1 + 3 * k;
    EXPECT_NE(hit[1], 0.0f) << "lane 1 played";
    int step = static_cast<int>(hit[0]);
    EXPECT_FLOAT_EQ(hit[0] - static_cast<float>(step), step % 2 == 1 ? 0.33f : 0.0f);
  }
  EXPECT_EQ(count, 16 * 7);
}

TEST_F(EngineWideTargetsTest, NoSlotInUseLeavesTheBlockSnapshotAlone) {
  useSlot(0, S_NONE, P_volume, 1.0f, 1.0f);
  render(0, 128);
  EXPECT_FALSE(blockModSet);
  for (float offset : blockMod) ASSERT_EQ(offset, 0.0f);
  // A constant offset of 1 fills the snapshot, so the zero after the next render shows it was
  // cleared. A leftover offset would go on shifting the volume with no slot in use.
  useSlot(0, S_LFO1, P_volume, 1.0f, 1.0f);
  render(0, 128);
  EXPECT_TRUE(blockModSet);
  useSlot(0, S_NONE, P_volume, 1.0f, 1.0f);
  render(0, 128);
  EXPECT_EQ(blockMod[P_volume], 0.0f) << "cleared once the slot is freed";
}

}  // namespace
}  // namespace kelo::testing
