// LFO rates and wave shapes.
#include "engine_fixture.h"

using namespace kelo;

namespace {

using LfoTest = EngineTest;

// The order gives the wave numbers that lfoShape() takes, so an entry moved here would test a
// different wave.
enum { SINE, TRIANGLE, SAW_DOWN, SQUARE, SAMPLE_HOLD, SMOOTH_RANDOM, SAW_UP };

TEST_F(LfoTest, DeterministicWavesAtReferencePhases) {
  struct Case {
    int wave;
    float phase, value;
  };
  // Numbers outside the list, here 7 and -1, fall back to the sine. The square is already low at a
  // phase of exactly 0.5.
  for (Case c :
       {Case{SINE, 0.0f, 0.0f}, Case{SINE, 0.25f, 1.0f}, Case{SINE, 0.75f, -1.0f},
        Case{TRIANGLE, 0.0f, -1.0f}, Case{TRIANGLE, 0.25f, 0.0f}, Case{TRIANGLE, 0.5f, 1.0f},
        Case{TRIANGLE, 0.75f, 0.0f}, Case{SAW_DOWN, 0.0f, 1.0f}, Case{SAW_DOWN, 0.5f, 0.0f},
        Case{SAW_DOWN, 0.75f, -0.5f}, Case{SQUARE, 0.0f, 1.0f}, Case{SQUARE, 0.49f, 1.0f},
        Case{SQUARE, 0.5f, -1.0f}, Case{SQUARE, 0.99f, -1.0f}, Case{SAW_UP, 0.0f, -1.0f},
        Case{SAW_UP, 0.75f, 0.5f}, Case{7, 0.25f, 1.0f}, Case{-1, 0.75f, -1.0f}}) {
    float held = 0.3f, next = -0.2f;
    u32 state = randomState;
    // The wrap flag is set on purpose: it is what makes the random waves draw, so a stray draw by
    // another wave would change randomState.
    EXPECT_EQ(lfoShape(c.wave, c.phase, true, held, next), c.value)
        << "wave " << c.wave << " phase " << c.phase;
    EXPECT_EQ(randomState, state);  // only the random waves draw
  }
}

TEST_F(LfoTest, SampleAndHoldDrawsOnlyWhenThePhaseWrapped) {
  float held = 0.3f, next = 0.0f;
  u32 state = randomState;
  EXPECT_EQ(lfoShape(SAMPLE_HOLD, 0.4f, false, held, next), 0.3f);
  EXPECT_EQ(lfoShape(SAMPLE_HOLD, 0.9f, false, held, next), 0.3f);
  EXPECT_EQ(randomState, state);

  // Drawing once and putting the state back reveals the number that lfoShape() must draw next.
  float expected = random11();
  randomState = state;
  EXPECT_EQ(lfoShape(SAMPLE_HOLD, 0.1f, true, held, next), expected);
  EXPECT_EQ(held, expected);
  EXPECT_EQ(lfoShape(SAMPLE_HOLD, 0.6f, false, held, next), expected);
}

TEST_F(LfoTest, SmoothRandomGlidesFromHeldToNext) {
  float held = -0.5f, next = 0.5f;
  struct Case {
    float phase, value;
  };
  // The curve is 3p² - 2p³, not a straight line: at phase 0.25 it has covered 0.15625 of the way
  // from -0.5 to 0.5, giving -0.34375.
  for (Case c : {Case{0.0f, -0.5f}, Case{0.5f, 0.0f}, Case{0.25f, -0.34375f}, Case{1.0f, 0.5f}})
    EXPECT_FLOAT_EQ(lfoShape(SMOOTH_RANDOM, c.phase, false, held, next), c.value) << c.phase;

  // On a wrap the old target becomes the start and one new target is drawn.
  u32 state = randomState;
  float drawn = random11();
  randomState = state;
  // The value at the wrap equals the one reached at phase 1, so the wave joins up without a jump.
  EXPECT_EQ(lfoShape(SMOOTH_RANDOM, 0.0f, true, held, next), 0.5f);
  EXPECT_EQ(held, 0.5f);
  EXPECT_EQ(next, drawn);
}

TEST_F(LfoTest, RateForFreeSyncedAndOwnLength) {
  struct Case {
    float bpm;
    int division;
    float freeHz, bars, hz;
  };
  // At 120 bpm a bar of four beats lasts 2 s, so one cycle per bar is 0.5 Hz. Division 0 uses the
  // free rate and 13 the length in bars, held to at least 1/16 bar: 0.5 · 16 = 8 Hz, which also
  // keeps a length of 0 from dividing by zero. Unknown divisions give 0 Hz.
  for (Case c :
       {Case{120, 0, 3.5f, 8, 3.5f}, Case{120, 5, 9, 8, 2.0f}, Case{120, 3, 9, 8, 0.5f},
        Case{120, 1, 9, 8, 0.125f}, Case{120, 7, 9, 8, 8.0f}, Case{120, 8, 9, 8, 3.0f},
        Case{90, 12, 9, 8, 0.0234375f}, Case{120, 13, 9, 1, 0.5f}, Case{120, 13, 9, 8, 0.0625f},
        Case{120, 13, 9, 0.01f, 8.0f}, Case{120, 13, 9, 0.0f, 8.0f}, Case{120, 14, 9, 8, 0.0f},
        Case{120, -1, 9, 8, 0.0f}}) {
    bpm = c.bpm;
    // The tolerance scales with the rate, so the cases expecting 0 Hz must match exactly.
    EXPECT_NEAR(lfoHz(c.division, c.freeHz, c.bars), c.hz, c.hz * 1e-6f)
        << "division " << c.division << " bars " << c.bars;
  }
}

}  // namespace
