// Rhythm keys 120 … 127: hold and latch, switching takes without a restart.
#include "engine_fixture.h"

namespace kelo::testing {
namespace {

using RhythmKeysTest = EngineTest;

// Lets the player move on from bar 0, step 0.
void playAWhile() { renderLeft(6000 * 5 + 17); }

TEST_F(RhythmKeysTest, LatchTapsStartSwitchAndStop) {
  params[P_playMode] = 1;
  noteOn(120, 1.0f);
  EXPECT_EQ(rhythmRunning(), 1);
  EXPECT_EQ(player.variation, 0);
  playAWhile();
  noteOn(121, 1.0f);  // another key switches the take in place
  EXPECT_EQ(rhythmRunning(), 1);
  EXPECT_EQ(player.variation, 1);
  EXPECT_NE(player.step, 0) << "no restart";
  noteOn(120, 1.0f);  // not the held key any more: switches back, does not stop
  EXPECT_EQ(player.variation, 0);
  EXPECT_EQ(rhythmRunning(), 1);
  noteOff(120);  // releases mean nothing in latch mode
  EXPECT_EQ(rhythmRunning(), 1);
  noteOn(120, 1.0f);  // the held key again: stop
  EXPECT_EQ(rhythmRunning(), 0);
}

TEST_F(RhythmKeysTest, HoldPlaysWhileTheHeldKeyIsDown) {
  params[P_playMode] = 0;
  noteOn(120, 1.0f);
  playAWhile();
  noteOn(121, 1.0f);
  noteOff(120);  // not the held key: nothing
  EXPECT_EQ(rhythmRunning(), 1);
  EXPECT_EQ(player.variation, 1);
  noteOff(121);
  EXPECT_EQ(rhythmRunning(), 0);
}

TEST_F(RhythmKeysTest, StartingFromStoppedRestartsSwitchingNeverDoes) {
  noteOn(125, 1.0f);
  playAWhile();
  int bar = player.bar, step = player.step;
  noteOn(127, 1.0f);
  EXPECT_EQ(player.bar, bar);
  EXPECT_EQ(player.step, step);
  EXPECT_EQ(player.variation, 7);
  allOff();
  EXPECT_EQ(rhythmRunning(), 0);
  EXPECT_EQ(player.heldKey, 127) << "allOff only stops";
  noteOn(122, 1.0f);
  EXPECT_EQ(player.bar, 0);
  EXPECT_EQ(player.step, 0);
  EXPECT_EQ(player.pendingCount, 0);
  EXPECT_EQ(player.variation, 2);
}

TEST_F(RhythmKeysTest, PlayOnceIsTakenAtTheStartOnly) {
  setPlayOnce(1);
  noteOn(120, 1.0f);
  EXPECT_TRUE(playOnceActive);
  setPlayOnce(0);  // a run under way keeps its play-once
  renderLeft(16 * 6000 + 128);
  EXPECT_EQ(rhythmRunning(), 0);
  noteOn(120, 1.0f);
  EXPECT_FALSE(playOnceActive);
}

}  // namespace
}  // namespace kelo::testing
