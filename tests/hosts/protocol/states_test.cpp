// The ten states through the hosts' state streams: "note" and "once" reach the
// engine as notes and play-once lengths, "pad1" … "pad8" become recordings, and
// the saved state answers each pad key with its last value.
#include "hosts_fixture.h"

namespace kelo::hosts {
namespace {

using States = std::vector<std::pair<std::string, std::string>>;

struct NoteCase {
  std::string value;
  std::vector<std::string> calls;
};

// Loading a state only queues the note. The log is emptied between the load and the render, so an
// engine call made during the load itself would be lost and fail the test.
TEST_P(EachFormat, NoteValuesPlayOrReleaseOnTheNextBlock) {
  // A value is a pitch from 0 to 127, then a velocity; zero or less releases the note. 0.9 is
  // logged as 0.899999976 because it passes through a float. A missing velocity or a pitch out of
  // range makes no call.
  const NoteCase cases[] = {
      {"60 0.9", {"noteOn 60 0.899999976"}}, {"60 0", {"noteOff 60"}},  {"60 -1", {"noteOff 60"}},
      {"  61\t0.5", {"noteOn 61 0.5"}},      {"200 0.5", {}},           {"60", {}},
      {"", {}},                               {"abc 0.5", {}},           {"127 1", {"noteOn 127 1"}},
      {"-1 0.5", {}},
      // not decimal numbers: a velocity that is not a number never reaches the engine
      {"60 nan", {}},                         {"60 -nan", {}},           {"60 inf", {}},
      {"60 -infinity", {}},                   {"60 nan(1)", {}},         {"60 1e999", {}},
  };
  auto host = open(GetParam(), Build::PROBE);
  for (const NoteCase& c : cases) {
    ASSERT_TRUE(host->loadState(stateStream({{"note", c.value}})));
    takeLog(*host);
    render(*host, BLOCK);
    EXPECT_EQ(linesStarting(takeLog(*host), {"noteOn", "noteOff"}), c.calls) << "\"" << c.value << "\"";
  }
}

TEST_P(EachFormat, SixtyFiveNotesBetweenTwoBlocksPlayTheFirstSixtyFour) {
  auto host = open(GetParam(), Build::PROBE);
  render(*host, BLOCK);
  States notes;
  std::vector<std::string> expected;
  for (int i = 0; i < 65; ++i) {
    // One stream repeats the "note" key 65 times, so all the notes arrive with no block in between
    // to empty the ring. The last one, pitch 64, is dropped; those already waiting are kept.
    notes.push_back({"note", std::to_string(i) + " 1"});
    if (i < 64) expected.push_back("noteOn " + std::to_string(i) + " 1");
  }
  ASSERT_TRUE(host->loadState(stateStream(notes)));
  takeLog(*host);
  render(*host, BLOCK);
  EXPECT_EQ(linesStarting(takeLog(*host), {"noteOn"}), expected);
  // The ring is empty again: the next note plays.
  ASSERT_TRUE(host->loadState(stateStream({{"note", "70 1"}})));
  render(*host, BLOCK);
  EXPECT_EQ(linesStarting(takeLog(*host), {"noteOn"}), std::vector<std::string>{"noteOn 70 1"});
}

TEST_P(EachFormat, OnceChangesThePlayOnceLengthOnlyWhenItChanges) {
  // The steps build on each other, so their order matters. "8 bars" is read as its leading number,
  // 8. "x" counts as 0, which is a change from 8; the empty value is 0 again and makes no call.
  const std::pair<std::string, std::vector<std::string>> steps[] = {
      {"4", {"setPlayOnce 4"}}, {"4", {}}, {"0", {"setPlayOnce 0"}}, {"8 bars", {"setPlayOnce 8"}},
      {"x", {"setPlayOnce 0"}}, {"", {}},
  };
  auto host = open(GetParam(), Build::PROBE);
  for (const auto& [value, calls] : steps) {
    ASSERT_TRUE(host->loadState(stateStream({{"once", value}})));
    takeLog(*host);
    render(*host, BLOCK);
    EXPECT_EQ(linesStarting(takeLog(*host), {"setPlayOnce"}), calls) << "\"" << value << "\"";
  }
}

struct PadCase {
  std::string key, value;
  // Counted from 0, while the keys count from 1: "pad3" is pad 2.
  int pad;
  float frames;
};

TEST_P(EachFormat, PadValuesBecomeRecordingsInTheEngine) {
  std::vector<uint8_t> twelve = floatBytes({0.5f, -0.5f, 0.25f});
  std::vector<uint8_t> thirteen = twelve;
  // 13 bytes are three whole floats and one left over, which must not count as a fourth frame.
  thirteen.push_back(7);
  const std::vector<PadCase> cases = {
      {"pad3", padValue(twelve), 2, 3},
      {"pad3", padValue(thirteen), 2, 3},
      {"pad3", "", 2, 0},
      {"pad1", "s|bmFtZQ==|" + base64(floatBytes({1, 2})).insert(3, "*!\n"), 0, 2},  // stray characters skipped
      {"pad8", "no separators", 7, 0},
      {"pad2", padValue(floatBytes(std::vector<float>(150000, 0.1f))), 1, 144000},  // cut to the store
  };
  // The instance is shared, so the empty "pad3" has to clear the three frames left by the case
  // before it.
  auto host = open(GetParam(), Build::PROBE);
  for (const PadCase& c : cases) {
    ASSERT_TRUE(host->loadState(stateStream({{c.key, c.value}})));
    render(*host, BLOCK);
    EXPECT_EQ(padFrames(*host, c.pad), c.frames) << c.key << " " << c.value.substr(0, 40);
  }
}

TEST_P(EachFormat, TheSavedStateKeepsPadValuesAndNoChannels) {
  auto host = open(GetParam());
  const std::string pad3 = padValue(floatBytes(std::vector<float>(48000, 0.3f)));  // one second
  const std::string pad5 = padValue(floatBytes({0.1f, 0.2f}));
  ASSERT_TRUE(host->loadState(stateStream({{"note", "60 1"}, {"once", "4"}, {"pad3", pad3}, {"pad5", pad5}})));
  render(*host, BLOCK);
  const std::vector<uint8_t> saved = host->saveState();
  std::string value;
  EXPECT_TRUE(stateValue(saved, "pad3", value));
  EXPECT_EQ(value, pad3);
  EXPECT_TRUE(stateValue(saved, "pad5", value));
  EXPECT_EQ(value, pad5);
  EXPECT_TRUE(stateValue(saved, "pad1", value));
  EXPECT_EQ(value, "");
  // "note" and "once" act as messages, not as stored values: their keys are present in the saved
  // state but empty, although both were set above. "pad1" is empty because it was never set.
  EXPECT_TRUE(stateValue(saved, "note", value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(stateValue(saved, "once", value));
  EXPECT_EQ(value, "");
  for (uint8_t byte : saved) ASSERT_TRUE(byte < 0x80 || byte == 0xFE) << "state values stay ASCII";

  // A new instance given that state has the recordings back.
  auto probe = open(GetParam(), Build::PROBE);
  ASSERT_TRUE(probe->loadState(saved));
  // Recordings reach the engine in a block, so one must run before the frames are counted.
  render(*probe, BLOCK);
  EXPECT_EQ(padFrames(*probe, 2), 48000.0f);
  EXPECT_EQ(padFrames(*probe, 4), 2.0f);
}

TEST_P(EachFormat, StatesSurvivePartialReadsAndWrites) {
  auto host = open(GetParam());
  // 4000 floats are 16000 bytes, over 21000 characters in base64, so even the 4096-byte chunks
  // need several calls.
  const std::string pad7 = padValue(floatBytes(std::vector<float>(4000, -0.7f)));
  host->setValue(0, 1.0);
  host->setValue(HOST_SIDE + 7, 0.125);
  ASSERT_TRUE(host->loadState(stateStream({{"pad7", pad7}})));
  render(*host, BLOCK);
  const std::vector<uint8_t> whole = host->saveState();
  // Streams that move 1, 100 or 511 bytes per call give and take the same state.
  for (int chunk : {1, 100, 511, 4096}) {
    EXPECT_EQ(host->saveState(chunk), whole) << chunk;
    // A fresh instance for each chunk size, so that nothing from an earlier load can hide a loss.
    auto other = open(GetParam());
    ASSERT_TRUE(other->loadState(whole, chunk)) << chunk;
    render(*other, BLOCK);
    EXPECT_EQ(other->saveState(), whole) << chunk;
    EXPECT_EQ(other->value(0), 1.0) << chunk;
  }
}

TEST(Vst3, NoRestartFromInsideAStateLoadOrAProgramChange) {
  // Hosts call both holding their own locks; a program's values reach the host as
  // parameter changes of the next process call instead.
  auto host = open("VST3");
  render(*host, BLOCK);
  ASSERT_TRUE(host->loadState(host->saveState()));
  ASSERT_TRUE(host->loadProgram(3));
  // Read before the next block, so that it covers the two calls themselves.
  EXPECT_EQ(vst3RestartCount(*host), 0);
  render(*host, BLOCK);
  // 226 engine parameters and 5 host-side ones make 231; without the output, 230. The block after
  // this one must send none: the changes are reported once.
  EXPECT_GE(vst3LastOutputChanges(*host), 230);  // every parameter but the output
  render(*host, BLOCK);
  EXPECT_EQ(vst3LastOutputChanges(*host), 0);
}

TEST_P(EachFormat, ReopeningAProjectPlaysNoNoteAndLoops) {
  auto host = open(GetParam(), Build::PROBE);
  ASSERT_TRUE(host->loadState(stateStream({{"once", "4"}})));
  render(*host, BLOCK);
  // The saved "once" is empty, although it was set to 4.
  const std::vector<uint8_t> project = host->saveState();
  auto reopened = open(GetParam(), Build::PROBE);
  render(*reopened, BLOCK);
  // Sets the length to 4 first, because only a change is logged: the project's empty "once" then
  // shows as a return to 0. The empty "note" must add no line.
  ASSERT_TRUE(reopened->loadState(stateStream({{"once", "4"}})));
  render(*reopened, BLOCK);
  takeLog(*reopened);
  ASSERT_TRUE(reopened->loadState(project));
  render(*reopened, BLOCK);
  EXPECT_EQ(linesStarting(takeLog(*reopened), {"setPlayOnce", "noteOn"}),
            std::vector<std::string>{"setPlayOnce 0"});
}

}  // namespace
}  // namespace kelo::hosts
