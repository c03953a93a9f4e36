// The rhythm player: step timing, hits on their exact frames, play once.
#include "engine_fixture.h"

namespace kelo::testing {
namespace {

class PlayerTest : public EngineTest {
 protected:
  void SetUp() override { prepare(48000.0f); }

  // A fresh engine at `rate` with only pad 1's lane playing, on every step.
  void prepare(float rate) {
    resetEngine(rate);
    params[P_humanize] = 0.0f;
    params[P_swing] = 0.0f;
    params[P_fill] = 0;
    for (int slot = 0; slot < SLOTS; ++slot) params[P_r1Mode + LANE_STRIDE * slot] = LANE_OFF;
    setMaskLane(0, 0xFFFF);  // pad 1 on every step
  }
};

std::vector<long> framesOf(const std::vector<HeardHit>& hits, int slot = 0) {
  std::vector<long> frames;
  for (const HeardHit& hit : hits) {
    if (hit.slot == slot) frames.push_back(hit.frame);
  }
  return frames;
}

TEST_F(PlayerTest, SixteenthsAt120BpmAre6000SamplesWhateverTheCallSizes) {
  for (std::vector<int> blocks : {std::vector<int>{128}, {1}, {7, 128, 1, 61, 100}, {37}}) {
    prepare(48000.0f);
    noteOn(RHYTHM_KEY, 1.0f);
    std::vector<long> frames = framesOf(renderAndListen(6000 * 20 + 10, blocks));
    ASSERT_EQ(frames.size(), 21u);
    for (size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(frames[k], 6000L * k);
  }
}

TEST_F(PlayerTest, At44100StepBoundariesStayWithinOneFrame) {
  prepare(44100.0f);
  noteOn(RHYTHM_KEY, 1.0f);
  std::vector<long> frames = framesOf(renderAndListen(5512 * 40, {128, 3, 1, 99}));
  ASSERT_EQ(frames.size(), 40u);
  for (size_t k = 0; k < frames.size(); ++k) {
    EXPECT_NEAR(static_cast<double>(frames[k]), 5512.5 * k, 1.0) << "step " << k;
  }
}

TEST_F(PlayerTest, Groove10IsAlwaysTwelveStepsOfAThirdOfABeat) {
  params[P_groove] = 10;
  params[P_length] = 7;
  params[P_rate] = 5;
  EXPECT_EQ(stepLength(), 12);
  EXPECT_FLOAT_EQ(stepBeatsNow(), 1.0f / 3.0f);
  noteOn(RHYTHM_KEY, 1.0f);
  std::vector<long> frames = framesOf(renderAndListen(8000 * 24));
  ASSERT_EQ(frames.size(), 24u);
  for (size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(frames[k], 8000L * k);
  EXPECT_EQ(player.bar, 2);
}

TEST_F(PlayerTest, SwingDelaysOddSteps) {
  params[P_swing] = 0.5f;
  noteOn(RHYTHM_KEY, 1.0f);
  std::vector<long> frames = framesOf(renderAndListen(6000 * 4));
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0], 0);
  // 0.33 of a step, which in single precision lies a hair above 1980
  float swing = 0.5f * 0.66f * 6000.0f;
  EXPECT_EQ(frames[1], 6000 + static_cast<long>(std::ceil(swing)));
  EXPECT_EQ(frames[2], 12000);
}

TEST_F(PlayerTest, TempoRateAndLengthChangesTakeEffectAtTheNextStep) {
  noteOn(RHYTHM_KEY, 1.0f);
  renderAndListen(6000 * 12 + 1);  // steps 0..12 scheduled
  EXPECT_EQ(player.step, 13);
  params[P_length] = 8;  // below the current step
  std::vector<HeardHit> hits = renderAndListen(6000);
  EXPECT_EQ(player.step, 1) << "the boundary wrapped and played step 0";
  EXPECT_EQ(stepShare, 0.0f);
  EXPECT_EQ(player.bar, 1);
  setTempo(60.0f);
  params[P_rate] = 6;  // 1/8
  renderAndListen(6000 * 2);
  EXPECT_EQ(player.stepSamples, 24000.0f);
}

TEST_F(PlayerTest, LoweringLengthBelowThePlayingStepPlaysNoStrayStep) {
  setMaskLane(0, 1 << 0);   // pad 1 on each bar's first step
  setMaskLane(1, 1 << 12);  // pad 2 on step 12 only
  noteOn(RHYTHM_KEY, 1.0f);
  renderAndListen(6000 * 11 + 3000);  // in step 11: step 12 is next
  params[P_length] = 8;
  std::vector<HeardHit> hits = renderAndListen(3000);  // up to the boundary
  EXPECT_TRUE(hits.empty());
  hits = renderAndListen(10);
  // The boundary that would have been step 12 is step 0 of the next bar.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].slot, 0);
  EXPECT_EQ(hits[0].frame, 0);
  EXPECT_EQ(stepShare, 0.0f);
  EXPECT_EQ(player.bar, 1);
  EXPECT_EQ(player.step, 1);
}

TEST_F(PlayerTest, PlayOnceTwoBarsStopsAtTheFirstBoundaryOfBarTwo) {
  setPlayOnce(2);
  noteOn(RHYTHM_KEY, 1.0f);
  const long end = 2L * 16 * 6000;
  std::vector<long> frames = framesOf(renderAndListen(end - 128));
  EXPECT_EQ(frames.size(), 32u);
  EXPECT_EQ(rhythmRunning(), 1);
  renderAndListen(128);  // ends exactly at bar 2's first boundary
  EXPECT_EQ(rhythmRunning(), 1);
  renderAndListen(128);  // the block that starts on it
  EXPECT_EQ(rhythmRunning(), 0);
  EXPECT_TRUE(framesOf(renderAndListen(6000 * 8)).empty());
  // later starts play once again; a negative count plays on
  setPlayOnce(-3);
  noteOn(RHYTHM_KEY, 1.0f);
  renderAndListen(end * 2);
  EXPECT_EQ(rhythmRunning(), 1);
}

TEST_F(PlayerTest, RollsRepeatInsideTheStepAtThreeQuartersVelocity) {
  for (int slot = 0; slot < SLOTS; ++slot) setMaskLane(slot, 0xFFFF);
  for (int slot = 0; slot < SLOTS; ++slot) params[P_r1Ratchet + LANE_STRIDE * slot] = 1.0f;
  noteOn(RHYTHM_KEY, 1.0f);
  int mostQueued = 0;
  for (int step = 0; step < 64; ++step) {
    renderAndListen(6000);
    mostQueued = std::max(mostQueued, player.pendingCount);
    ASSERT_LE(player.pendingCount, QUEUE_SIZE);
  }
  EXPECT_GT(mostQueued, SLOTS) << "rolls queued repeats";
  // a roll on pad 1: the repeat sits a half or third step later at 0.75 velocity
  prepare(48000.0f);
  params[P_r1Ratchet] = 1.0f;
  noteOn(RHYTHM_KEY, 1.0f);
  std::vector<HeardHit> hits = renderAndListen(6000 * 64, {128});
  bool sawRoll = false;
  for (size_t k = 1; k < hits.size(); ++k) {
    if (hits[k].frame % 6000 == 0) continue;
    long offset = hits[k].frame % 6000;
    EXPECT_TRUE(offset == 2000 || offset == 3000 || offset == 4000) << offset;
    EXPECT_FLOAT_EQ(hits[k].velocity, 0.75f * hits[k - 1 - (offset == 4000)].velocity);
    sawRoll = true;
  }
  EXPECT_TRUE(sawRoll);
}

TEST_F(PlayerTest, AStoppedPlayerIgnoresItsQueueAndRestartsClean) {
  noteOn(RHYTHM_KEY, 1.0f);
  renderAndListen(6000 * 5 + 100);
  allOff();
  EXPECT_EQ(rhythmRunning(), 0);
  EXPECT_TRUE(framesOf(renderAndListen(6000 * 4)).empty());
  noteOn(RHYTHM_KEY, 1.0f);
  EXPECT_EQ(player.bar, 0);
  EXPECT_EQ(player.step, 0);
  EXPECT_EQ(player.pendingCount, 0);
  EXPECT_EQ(framesOf(renderAndListen(6001)), (std::vector<long>{0, 6000}));
}

TEST_F(PlayerTest, RestartReseedsNoiseAndClearsOnlySilentVoices) {
  params[P_seed] = 5;
  hit(1, 1.0f);
  renderAndListen(64);
  drums[3].outLow = 0.5f;  // a silent voice with leftover memory
  noteOn(RHYTHM_KEY, 1.0f);
  EXPECT_EQ(randomState, 2654435769u + 5u * 2654435761u);
  EXPECT_EQ(drums[3].outLow, 0.0f);
  EXPECT_NE(drums[1].noiseFilter.ic1, 0.0f) << "a sounding voice keeps its state";
}

TEST_F(PlayerTest, ANaNTempoKeepsTheLastTempoAndTheRhythmRuns) {
  noteOn(RHYTHM_KEY, 1.0f);
  setTempo(90.0f);
  setTempo(__builtin_nanf(""));
  EXPECT_EQ(bpm, 90.0f);
  renderAndListen(6000 * 2);
  EXPECT_EQ(rhythmRunning(), 1);
}

}  // namespace
}  // namespace kelo::testing
