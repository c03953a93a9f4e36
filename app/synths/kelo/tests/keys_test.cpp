// Notes to pads: the key map in pads and pitch mode.
#include "engine_fixture.h"

namespace kelo::testing {
namespace {

using KeysTest = EngineTest;

// The pad a note-on starts, or -1 when none starts.
int padStartedBy(int note) {
  for (Drum& voice : drums) voice.active = false;
  noteOn(note, 1.0f);
  for (int slot = 0; slot < SLOTS; ++slot) {
    if (drums[slot].active) return slot;
  }
  return -1;
}

TEST_F(KeysTest, PadsModeMapsTheDrumKeysAndWrapsTheRest) {
  // General MIDI drum range 36..49 → pads 1,6,2,5,5,6,3,8,1,7,4,4,5,8
  const int expected[] = {1, 6, 2, 5, 5, 6, 3, 8, 1, 7, 4, 4, 5, 8};
  for (int note = 36; note <= 49; ++note) {
    EXPECT_EQ(padStartedBy(note) + 1, expected[note - 36]) << "note " << note;
  }
  EXPECT_EQ(padStartedBy(0) + 1, 5);
  EXPECT_EQ(padStartedBy(119) + 1, 4);
  EXPECT_EQ(transpose, 0.0f);
}

TEST_F(KeysTest, PitchModePlaysPadOneTransposedFromC2) {
  params[P_keyMode] = 1;
  struct Case {
    int note;
    float semitones;
  };
  for (Case c : {Case{36, 0}, Case{48, 12}, Case{24, -12}, Case{60, 24}}) {
    EXPECT_EQ(padStartedBy(c.note), 0);
    EXPECT_EQ(transpose, c.semitones);
  }
  // the transpose stays for every pad's hits until the next note
  params[P_k3Model] = M_TOM;
  hit(2, 1.0f);
  EXPECT_NEAR(drums[2].baseHz, 120.0f * 4.0f, 120.0f * 4.0f * 0.005f);
}

TEST_F(KeysTest, RhythmKeysNeverPlayAPadAndResetTheTranspose) {
  for (float mode : {0.0f, 1.0f}) {
    params[P_keyMode] = mode;
    noteOn(60, 1.0f);
    EXPECT_EQ(padStartedBy(120), -1);
    EXPECT_EQ(transpose, 0.0f);
  }
}

TEST_F(KeysTest, ReleasingAPadKeyChangesNothing) {
  noteOn(38, 1.0f);
  Drum before = drums[1];
  noteOff(38);
  EXPECT_EQ(drums[1].active, before.active);
  EXPECT_EQ(drums[1].noiseEnv, before.noiseEnv);
}

TEST_F(KeysTest, SlotNotesRoundTrip) {
  for (int slot = 0; slot < SLOTS; ++slot) EXPECT_EQ(slotOfNote(SLOT_NOTES[slot]), slot);
  EXPECT_EQ(slotOfNote(40), -1);
}

}  // namespace
}  // namespace kelo::testing
