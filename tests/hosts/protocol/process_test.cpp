// run() as the probe build logs its engine calls: the block cut at MIDI events in
// pieces of at most 128 frames, each MIDI message's action, the song position
// handed to transport following in every meter, and silence for good after an
// engine fault.
#include <cmath>
#include <cstdio>

#include "hosts_fixture.h"

namespace kelo::hosts {
namespace {

// Nine significant digits tell any two floats apart, so the expected text matches only if the
// plug-in scales velocity by the same float arithmetic, a multiplication by 1/127. The log shows
// 127 as plain "1", which the other cases write out by hand.
std::string velocityText(int velocity) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(velocity * (1.0f / 127.0f)));
  return text;
}

TEST_P(EachFormat, EventsAtFrames10And300CutTheBlockIntoPiecesOfAtMost128) {
  auto host = open(GetParam(), Build::PROBE);
  takeLog(*host);
  // The 512 frames split at both events, then at every 128: 10 to the first note, 290 to the
  // second as 128 + 128 + 34, and the last 212 as 128 + 84. Each piece ends exactly where a note
  // is due, so the note is logged between two renders.
  render(*host, BLOCK, {midi(10, 0x90, 36, 127), midi(300, 0x90, 38, 127)});
  const std::vector<std::string> expected = {"render 10",  "noteOn 36 1", "render 128", "render 128",
                                             "render 34",  "noteOn 38 1", "render 128", "render 84"};
  EXPECT_EQ(linesStarting(takeLog(*host), {"render", "noteOn"}), expected);
}

TEST_P(EachFormat, AnEventTakesEffectAtItsFrame) {
  auto host = open(GetParam());
  const Audio audio = render(*host, BLOCK, {midi(300, 0x90, 36, 127)});
  // Nothing else sounds in a fresh instance, so the frames before the note must be exactly zero; a
  // note applied at the start of the block would show up here.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(audio.left[i], 0.0f) << i;
  float after = 0.0f;
  for (int i = 300; i < BLOCK; ++i) after = std::max(after, std::fabs(audio.left[i]));
  EXPECT_GT(after, 0.01f);
}

struct MessageCase {
  const char* what;
  std::vector<MidiMessage> messages;
  // Empty means that the message must cause none of the calls the test filters for.
  std::vector<std::string> calls;  // the engine calls they cause, in order
};

TEST_P(EachFormat, EachMidiMessageMakesItsEngineCall) {
  const std::vector<MessageCase> cases = {
      {"note on", {midi(0, 0x90, 36, 100)}, {"noteOn 36 " + velocityText(100)}},
      {"note on, any channel", {midi(0, 0x9A, 38, 127)}, {"noteOn 38 1"}},
      {"note on with velocity 0", {midi(0, 0x90, 36, 127), midi(64, 0x90, 36, 0)}, {"noteOn 36 1", "noteOff 36"}},
      {"note off", {midi(0, 0x80, 42, 64)}, {"noteOff 42"}},
      {"all sound off (CC 120)", {midi(0, 0xB0, 120, 0)}, {"allOff"}},
      {"all notes off (CC 123)", {midi(0, 0xB3, 123, 0)}, {"allOff"}},
      {"modulation wheel (CC 1)", {midi(0, 0xB0, 1, 127)}, {"setModWheel 1"}},
      {"sustain (CC 64)", {midi(0, 0xB0, 64, 127)}, {}},
      {"channel pressure", {midi(0, 0xD0, 127, 0)}, {"setAftertouch 1"}},
      {"pitch bend", {midi(0, 0xE0, 0, 96)}, {}},
      {"polyphonic pressure", {midi(0, 0xA0, 36, 90)}, {}},
  };
  // One instance runs through the whole table, so notes struck by earlier cases may still sound;
  // only the log is emptied between cases.
  auto host = open(GetParam(), Build::PROBE);
  for (const MessageCase& c : cases) {
    takeLog(*host);
    render(*host, BLOCK, c.messages);
    // "setBend" is in the filter although no case expects it: that is how the pitch bend case
    // proves that no bend reaches the engine.
    EXPECT_EQ(linesStarting(takeLog(*host), {"noteOn", "noteOff", "allOff", "setModWheel", "setAftertouch",
                                             "setBend"}),
              c.calls)
        << c.what;
  }
}

struct MeterCase {
  int numerator, denominator;
  // Position in quarter notes, whatever the denominator. A 6/8 bar holds 3 quarters, so 3.0 is the
  // start of bar 2, and the engine must get 3, not 6 eighths.
  double quarters;
  const char* songBeats;
};

TEST_P(EachFormat, TheSongPositionInEveryMeterReachesTransportFollowing) {
  const MeterCase cases[] = {
      {4, 4, 0.0, "0"},   {4, 4, 9.5, "9.5"}, {6, 8, 3.0, "3"},    // 6/8, bar 2, beat 1
      {6, 8, 4.5, "4.5"}, {7, 8, 3.5, "3.5"}, {7, 8, 8.0, "8"},    // 7/8, bar 3, beat 3
      {3, 8, 1.5, "1.5"}, {5, 8, 6.0, "6"},   {3, 4, 7.25, "7.25"}, {5, 4, 5.0, "5"},
  };
  auto host = open(GetParam(), Build::PROBE);
  host->setValue(0, 1.0);  // "Rhythm": with transport
  render(*host, BLOCK);
  for (const MeterCase& c : cases) {
    Transport transport;
    transport.playing = true;
    transport.bpm = 100.0;
    transport.quarters = c.quarters;
    transport.numerator = c.numerator;
    transport.denominator = c.denominator;
    takeLog(*host);
    render(*host, BLOCK, {}, &transport);
    // The fields are variation, position, playing and frames. One line per block is expected:
    // following is called once for all 512 frames, not once per 128-frame piece.
    const std::vector<std::string> expected = {std::string("rhythmFollow 0 ") + c.songBeats + " 1 512"};
    EXPECT_EQ(linesStarting(takeLog(*host), {"rhythmFollow"}), expected)
        << c.numerator << "/" << c.denominator << " at " << c.quarters;
  }
}

TEST_P(EachFormat, TempoAndPositionWithoutMusicalTime) {
  auto host = open(GetParam(), Build::PROBE);
  host->setValue(0, 1.0);
  host->setValue(1, 3.0);  // "Rhythm Variation"
  render(*host, BLOCK);
  Transport transport;
  // Without musical time the tempo falls back to 120 and the position has to come from the frame
  // count.
  transport.musicalTime = false;
  transport.playing = false;
  transport.frame = 48000;  // one second at 120 bpm: two beats
  takeLog(*host);
  render(*host, BLOCK, {}, &transport);
  // Variation 3, beat 2, transport stopped (0), 512 frames: a stopped transport is still reported
  // to the engine.
  const std::vector<std::string> expected = {"setTempo 120", "rhythmFollow 3 2 0 512"};
  EXPECT_EQ(linesStarting(takeLog(*host), {"setTempo", "rhythmFollow"}), expected);

  transport.musicalTime = true;
  transport.bpm = 87.5;
  transport.quarters = 1.0;
  render(*host, BLOCK, {}, &transport);
  EXPECT_EQ(linesStarting(takeLog(*host), {"setTempo"}), std::vector<std::string>{"setTempo 87.5"});
}

TEST_P(EachFormat, SwitchingRhythmOffWhilePlayingStopsFollowingOnce) {
  auto host = open(GetParam(), Build::PROBE);
  Transport transport;
  transport.playing = true;
  host->setValue(0, 1.0);
  render(*host, BLOCK, {}, &transport);
  // The transport keeps rolling, so the stop can only come from the parameter. Two blocks follow,
  // and the "rhythm" prefix would also catch a further rhythmFollow or a second stop.
  host->setValue(0, 0.0);
  takeLog(*host);
  render(*host, BLOCK, {}, &transport);
  render(*host, BLOCK, {}, &transport);
  EXPECT_EQ(linesStarting(takeLog(*host), {"rhythm"}), std::vector<std::string>{"rhythmStopFollow"});
}

TEST_P(EachFormat, AnEngineFaultSilencesTheInstanceForGood) {
  auto host = open(GetParam(), Build::PROBE);
  // Proves that the instance sounds before the fault; otherwise the silence below would show
  // nothing.
  EXPECT_GT(render(*host, BLOCK, {midi(0, 0x90, 36, 127)}).peak(), 0.01f);
  // Only arms the fault. The next block must be silent from its first frame, although the first
  // note was struck just before: what was rendered ahead of frame 100 is dropped too.
  requestFault(*host);
  // The fault happens inside the block, at the note of frame 100.
  EXPECT_EQ(render(*host, BLOCK, {midi(100, 0x90, 38, 127)}).peak(), 0.0f);
  for (int block = 0; block < 8; ++block) {
    EXPECT_EQ(render(*host, BLOCK, {midi(0, 0x90, 36 + block, 127)}).peak(), 0.0f) << block;
  }
  // Neither new notes nor a rhythm started under a rolling transport may bring the instance back.
  Transport transport;
  transport.playing = true;
  host->setValue(0, 1.0);
  EXPECT_EQ(render(*host, BLOCK, {}, &transport).peak(), 0.0f);
  EXPECT_EQ(host->value(4), 0.0);  // no rhythm runs in a faulted instance
}

}  // namespace
}  // namespace kelo::hosts
