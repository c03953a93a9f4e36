// Transport following: placing the player at the host's song position.
#include <cmath>

#include "engine_fixture.h"

namespace kelo::testing {
namespace {

using FollowTest = EngineTest;

TEST_F(FollowTest, PlacementAtTheSongPosition) {
  struct Case {
    float songBeats;
    int bar, step;
    float untilStep;  // samples at 120 bpm, 48 kHz, 1/16 steps of 6000 samples
  };
  const Case cases[] = {
      {0.0f, 0, 0, 0.0f},           // bar 1 beat 1: first step at the first frame
      {1.1f, 0, 5, 0.6f * 6000},    // 4.4 steps: step 5 after 0.6 of a step
      {0.99995f, 0, 4, 1.2f},       // 3.9998 steps: step 4 after 0.0002 of a step
      {0.999999f, 0, 4, 0.0f},      // within the 0.0001 margin: step 4 at once
      {-3.0f, 0, 0, 12 * 6000.0f},  // count-in: step 0 on the song's first beat
      {17.0f, 4, 4, 0.0f},          // 68 steps
  };
  for (const Case& c : cases) {
    resetEngine();
    rhythmFollow(2, c.songBeats, 1, 128);
    EXPECT_EQ(rhythmRunning(), 1);
    EXPECT_EQ(player.bar, c.bar) << c.songBeats;
    EXPECT_EQ(player.step, c.step) << c.songBeats;
    EXPECT_NEAR(player.untilStep, c.untilStep, 0.01f) << c.songBeats;
    EXPECT_EQ(player.variation, 2);
    EXPECT_EQ(player.heldKey, -1);
  }
}

// Calls rhythmFollow per 128-frame block as a host playing from `songBeats` would.
void followBlocks(int variation, double& songBeats, int blocks) {
  for (int n = 0; n < blocks; ++n) {
    rhythmFollow(variation, static_cast<float>(songBeats), 1, 128);
    render(0, 128);
    songBeats += 128.0 / 48000.0 * 2.0;
  }
}

TEST_F(FollowTest, InStepBlocksLeaveThePlayerOnItsOwnClock) {
  double beats = 0.0;
  followBlocks(0, beats, 10);
  float until = player.untilStep;
  rhythmFollow(0, static_cast<float>(beats) + 0.1f, 1, 128);  // drift under half a step
  EXPECT_EQ(player.untilStep, until);
  EXPECT_EQ(player.heldKey, -1);
}

TEST_F(FollowTest, ALoopJumpOrNewTakeReplacesThePlayer) {
  double beats = 16.0;  // bar 5
  followBlocks(0, beats, 200);
  ASSERT_GE(player.bar, 4);
  rhythmFollow(0, 0.0f, 1, 128);  // looped back to bar 1
  EXPECT_EQ(player.bar, 0);
  EXPECT_EQ(player.step, 0);
  beats = 8.0;
  followBlocks(0, beats, 20);
  rhythmFollow(3, static_cast<float>(beats), 1, 128);  // a new take at the same place
  EXPECT_EQ(player.variation, 3);
  EXPECT_EQ(player.bar, 2);
}

TEST_F(FollowTest, AKeySwitchWhileFollowingIsUndoneByTheHostsTake) {
  double beats = 4.0;
  followBlocks(1, beats, 5);
  noteOn(124, 1.0f);
  EXPECT_EQ(player.variation, 4);
  followBlocks(1, beats, 1);
  EXPECT_EQ(player.variation, 1);
}

TEST_F(FollowTest, StoppingTheTransportOrFollowingStopsThePlayer) {
  double beats = 0.0;
  followBlocks(0, beats, 5);
  rhythmFollow(0, static_cast<float>(beats), 0, 128);
  EXPECT_EQ(rhythmRunning(), 0);
  EXPECT_FALSE(followRunning);
  followBlocks(0, beats, 5);
  rhythmStopFollow();
  EXPECT_EQ(rhythmRunning(), 0);
  // not following: a stop leaves a key-started player alone
  noteOn(120, 1.0f);
  rhythmStopFollow();
  rhythmFollow(0, 0.0f, 0, 128);
  EXPECT_EQ(rhythmRunning(), 1);
}

TEST_F(FollowTest, TransportRunsNeverEndByPlayOnce) {
  setPlayOnce(1);
  double beats = 0.0;
  followBlocks(0, beats, 48000 * 4 / 128);  // 4 bars
  EXPECT_EQ(rhythmRunning(), 1);
}

TEST_F(FollowTest, ACountInIsSilentAndStepZeroFallsOnTheSongsFirstBeat) {
  struct Case {
    double startBeats;
    std::vector<int> blocks;
  };
  for (const Case& c :
       {Case{-2.0, {128}}, Case{-1.5, {37, 128, 1}}, Case{-4.0, {100}}, Case{-0.25, {128}}}) {
    SCOPED_TRACE(c.startBeats);
    resetEngine();
    params[P_humanize] = 0.0f;
    params[P_swing] = 0.0f;
    for (int slot = 0; slot < SLOTS; ++slot) params[P_r1Mode + LANE_STRIDE * slot] = LANE_OFF;
    setMaskLane(0, 0xFFFF);  // pad 1 on every step
    // The host counts in from startBeats; song position 0 comes after this many frames.
    const long zero = std::lround(-c.startBeats * 24000.0);
    std::vector<long> heard;
    double beats = c.startBeats;
    long done = 0;
    for (size_t call = 0; done < zero + 4 * 6000 - BLOCK_SIZE; ++call) {  // four steps
      int size = c.blocks[call % c.blocks.size()];
      rhythmFollow(0, static_cast<float>(beats), 1, size);
      for (const HeardHit& hit : renderAndListen(size)) heard.push_back(done + hit.frame);
      done += size;
      beats += size / 48000.0 * 2.0;
    }
    EXPECT_EQ(heard, (std::vector<long>{zero, zero + 6000, zero + 12000, zero + 18000}));
    EXPECT_EQ(player.bar, 0);
  }
}

TEST_F(FollowTest, Groove10UsesTripletSteps) {
  params[P_groove] = 10;
  rhythmFollow(0, 4.5f, 1, 128);  // 13.5 steps of 1/3 beat
  EXPECT_EQ(player.bar, 1);
  EXPECT_EQ(player.step, 2);
  EXPECT_NEAR(player.untilStep, 0.5f * 8000, 0.05f);
}

}  // namespace
}  // namespace kelo::testing
