// kelo-render as a program: bad input is refused cleanly, good input gives a
// complete float WAV with notes at their exact frames.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "wav_reader.h"

namespace kelo::render::testing {
namespace {

// Counts newline characters, so an error message must end in one to count as a line: "bad input\n"
// gives 1, the same text without the newline gives 0.
int lineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Index of the first frame with sound on either side, -1 if silent.
int64_t firstSoundFrame(const WavData& wav) {
  // The samples are interleaved, so dividing the index by the channel count gives the frame: in a
  // stereo file samples 970 and 971 both belong to frame 485. The test is for exact zero, so even
  // the faintest residue before a note counts as sound.
  for (size_t i = 0; i < wav.samples.size(); ++i) {
    if (wav.samples[i] != 0.0f) return static_cast<int64_t>(i / wav.channels);
  }
  return -1;
}

// One row of the refusal table. The name becomes part of the test's name, so it must be unique and
// hold only characters GoogleTest accepts there (letters, digits, underscore).
struct BadInput {
  const char* name;
  std::vector<std::string> args;  // "OUT" stands for the target file
  const char* expected;           // part of the error line
};

// GoogleTest finds this by argument-dependent lookup, which is why it stands in the same namespace
// as BadInput. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadInput& input, std::ostream* os) { *os << input.name; }

class RefusedInput : public ::testing::TestWithParam<BadInput> {};

// Runs once per table row. The placeholders are swapped for paths in a fresh folder, the program
// runs, and a refusal has to show in three ways: a non-zero exit code, exactly one error line
// holding the expected words, and a folder that is still empty.
TEST_P(RefusedInput, FailsWithOneLineAndLeavesNoFile) {
  ScratchDir dir;
  std::vector<std::string> args;
  // A placeholder is replaced only when it is the whole argument; anything else, such as
  // "9:x.wav", is passed on unchanged.
  for (const std::string& arg : GetParam().args)
    args.push_back(arg == "OUT" ? dir.file("out.wav") : arg == "OUTmid" ? dir.file("out.mid") : arg);
  ToolResult result = runRender(args);
  // runRender gives -1 for a program ended by a signal, which also counts as non-zero here. The
  // two checks on the error text are what tell a proper refusal from a crash.
  EXPECT_NE(result.exitCode, 0);
  EXPECT_EQ(lineCount(result.err), 1) << result.err;
  EXPECT_NE(result.err.find(GetParam().expected), std::string::npos) << result.err;
  // front() is evaluated only when the check fails, since GoogleTest builds the message only then,
  // so it is not called on an empty list.
  EXPECT_TRUE(dir.entries().empty()) << "left behind: " << dir.entries().front();
}

INSTANTIATE_TEST_SUITE_P(
    KeloRender, RefusedInput,
    ::testing::Values(
        BadInput{"UnknownKey", {"--set", "k9Model=1", "--out", "OUT"}, "unknown parameter key"},
        BadInput{"SettingWithoutEquals", {"--set", "volume", "--out", "OUT"}, "KEY=VALUE"},
        BadInput{"ValueNotANumber", {"--set", "volume=loud", "--out", "OUT"}, "not a number"},
        BadInput{"ValueWithTrailingText", {"--set", "k1Tune=3st", "--out", "OUT"}, "not a number"},
        BadInput{"ValueNotFinite", {"--set", "k1Tune=nan", "--out", "OUT"}, "not a number"},
        BadInput{"NoteAbove127", {"--note", "0:128:1", "--out", "OUT"}, "note must be"},
        BadInput{"NoteNegative", {"--note", "0:-1:1", "--out", "OUT"}, "note must be"},
        BadInput{"NoteFractional", {"--note", "0:36.5:1", "--out", "OUT"}, "note must be"},
        BadInput{"NoteMissingField", {"--note", "0:36", "--out", "OUT"}, "SECONDS:NOTE:VELOCITY"},
        BadInput{"VelocityAboveOne", {"--note", "0:36:1.5", "--out", "OUT"}, "velocity"},
        BadInput{"VelocityNegative", {"--note", "0:36:-0.1", "--out", "OUT"}, "velocity"},
        BadInput{"NoteTimeNegative", {"--note", "-1:36:1", "--out", "OUT"}, "note time"},
        BadInput{"NoteAfterTheEnd",
                 {"--seconds", "1", "--note", "1.5:36:1", "--out", "OUT"},
                 "after the end"},
        BadInput{"NegativeLength", {"--seconds", "-1", "--out", "OUT"}, "length"},
        BadInput{"LengthNotANumber", {"--seconds", "two", "--out", "OUT"}, "length"},
        BadInput{"RateZero", {"--rate", "0", "--out", "OUT"}, "rate"},
        BadInput{"RateTooHigh", {"--rate", "1000000", "--out", "OUT"}, "rate"},
        BadInput{"RateFractional", {"--rate", "44100.5", "--out", "OUT"}, "rate"},
        BadInput{"BlockZero", {"--block", "0", "--out", "OUT"}, "block"},
        BadInput{"BlockAbove128", {"--block", "129", "--out", "OUT"}, "block"},
        BadInput{"PadOutOfRange", {"--pad-sample", "9:x.wav", "--out", "OUT"}, "pad must be"},
        BadInput{"PadSampleMissing",
                 {"--pad-sample", "1:/nonexistent/x.wav", "--out", "OUT"},
                 "cannot open"},
        BadInput{"UnknownOption", {"--loud", "--out", "OUT"}, "unknown option"},
        BadInput{"OptionWithoutValue", {"--out", "OUT", "--seconds"}, "needs a value"},
        BadInput{"NoOutput", {"--seconds", "1"}, "missing --out"},
        BadInput{"RhythmZeroBars", {"--rhythm", "0", "--out", "OUT"}, "--rhythm must be"},
        BadInput{"VariationAbove7", {"--variation", "8", "--out", "OUT"}, "variation must be"},
        BadInput{"PlayOnceNegative", {"--play-once", "-2", "--out", "OUT"}, "--play-once must be"},
        BadInput{"MidiWithoutRhythm", {"--midi", "OUTmid", "--out", "OUT"}, "--midi needs --rhythm"},
        BadInput{"FollowWithRhythm",
                 {"--follow", "0", "--rhythm", "2", "--out", "OUT"},
                 "cannot be combined"},
        BadInput{"FollowNotANumber", {"--follow", "soon", "--out", "OUT"}, "song position"},
        BadInput{"FollowLoopZero", {"--follow", "0:0", "--out", "OUT"}, "loop length"},
        BadInput{"NoteAfterRhythmAndTail",
                 {"--rhythm", "1", "--seconds", "0.5", "--note", "2.6:36:1", "--out", "OUT"},
                 "after the end"},
        BadInput{"UnwritableMidi",
                 {"--rhythm", "1", "--midi", "/nonexistent/x.mid", "--out", "OUT"},
                 "cannot write"},
        BadInput{"ProgramAfterTheLast", {"--program", "73", "--out", "OUT"}, "unknown program"},
        BadInput{"ProgramNegative", {"--program", "-1", "--out", "OUT"}, "unknown program"},
        BadInput{
            "ProgramUnknownName", {"--program", "Polka Night", "--out", "OUT"}, "unknown program"},
        BadInput{"ProgramCategoryOnly", {"--program", "Latin", "--out", "OUT"}, "unknown program"},
        BadInput{"ProgramNameInOtherCase",
                 {"--program", "havana nights", "--out", "OUT"},
                 "unknown program"},
        BadInput{"ProgramWithoutValue", {"--out", "OUT", "--program"}, "needs a value"}),
    [](const auto& info) { return info.param.name; });

TEST(KeloRender, UnwritablePathFailsCleanly) {
  // The parent folder is meant to be absent, so neither the target nor a temporary file beside it
  // can be created, and no scratch folder is needed.
  ToolResult result = runRender({"--out", "/nonexistent-folder/out.wav"});
  EXPECT_NE(result.exitCode, 0);
  EXPECT_EQ(lineCount(result.err), 1) << result.err;
  EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
}

// The temporary file is made next to the target: when the final move fails (the
// target is a folder) it must go again.
TEST(KeloRender, FailedMoveIntoPlaceRemovesTheTemporaryFile) {
  ScratchDir dir;
  // A folder already holds the target's name, so the render itself can finish and only the last
  // step, moving a file onto that name, is left to fail.
  std::filesystem::create_directory(dir.path() / "taken");
  ToolResult result = runRender({"--seconds", "0.1", "--out", dir.file("taken")});
  EXPECT_NE(result.exitCode, 0);
  EXPECT_EQ(lineCount(result.err), 1) << result.err;
  // The folder made above must be the sole entry; a temporary file left behind would show up as a
  // second name.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken"});
}

// A pipe or device named as a target (/dev/null) is written into, never
// renamed over: a plain file in its place would break everything else that
// uses it. The test holds the pipe open at both ends, so writing never blocks.
TEST(KeloRender, APipeAsTargetIsWrittenIntoAndStaysAPipe) {
  // Each case sends one of the two outputs into the pipe. The first bytes are checked even for the
  // WAV, whose run has to fail: they show that the program wrote into the pipe before it gave up.
  struct Case {
    const char* name;
    bool wavIntoPipe;       // else the pattern file goes into the pipe
    bool succeeds;          // a WAV needs a seekable target for its header
    const char* firstBytes;
  };
  for (const Case& c : {Case{"wav", true, false, "RIFF"}, Case{"midi", false, true, "MThd"}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string pipePath = dir.file("pipe");
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    // Opening for reading and writing returns at once instead of waiting for a partner, and gives
    // the program the reader it needs to open its own end. O_NONBLOCK makes the later read return
    // an error rather than hang if nothing was written.
    const int held = open(pipePath.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    // Nothing drains the pipe while the program runs, so the output has to fit into the pipe's
    // buffer. At the default 48000 Hz, 0.01 s is 480 frames of 8 bytes, 3840 bytes plus the
    // header.
    std::vector<std::string> args = {"--seconds", "0.01", "--out", c.wavIntoPipe ? pipePath : dir.file("out.wav")};
    if (!c.wavIntoPipe) args.insert(args.end(), {"--rhythm", "1", "--midi", pipePath});
    ToolResult result = runRender(args);
    EXPECT_EQ(result.exitCode == 0, c.succeeds) << result.err;
    struct stat facts {};
    // Looks the path up again instead of asking the open descriptor, which would still refer to
    // the old pipe if a plain file had been renamed over it.
    ASSERT_EQ(stat(pipePath.c_str(), &facts), 0);
    EXPECT_TRUE(S_ISFIFO(facts.st_mode)) << "the pipe was replaced";
    char bytes[4] = {};
    // Reads just the four signature bytes. This has to come before the close: once the last
    // descriptor of a pipe is closed, whatever it still holds is lost.
    EXPECT_EQ(read(held, bytes, sizeof bytes), 4);
    EXPECT_EQ(std::string(bytes, 4), c.firstBytes);
    close(held);
  }
}

TEST(KeloRender, RefusedPadSampleLeavesAnExistingTargetUntouched) {
  ScratchDir dir;
  std::string out = dir.file("out.wav");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // file, so the old content is on disk before the program starts.
  std::ofstream(out) << "previous";
  std::string wrongRate = dir.file("44k.wav");
  // A well-formed 16-bit mono WAV of 441 samples, 10 ms, whose only oddity is its rate: the render
  // runs at the default 48000 Hz. The second sample file is no WAV at all, so the refusal is tried
  // both for the format and for the rate.
  writeTestWav(wrongRate, 1, 1, 44100, std::vector<float>(441, 0.5f));
  std::ofstream(dir.file("text.wav")) << "not audio";
  for (const std::string& sample : {wrongRate, dir.file("text.wav")}) {
    ToolResult result = runRender({"--pad-sample", "1:" + sample, "--out", out});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(lineCount(result.err), 1) << result.err;
    // Opened anew after each run, to see what is on disk now. Reading one word is enough, as
    // "previous" has no spaces; an emptied target would leave the string empty.
    std::ifstream in(out);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "previous");
  }
  // The three files are the target and the two samples made above; a leftover temporary file would
  // be a fourth.
  EXPECT_EQ(dir.entries().size(), 3u);
}

// The inputs are kept as text because they go onto the command line unchanged; frames is the
// expected result, seconds times rate.
struct Length {
  std::string seconds, rate, block;
  size_t frames;
};

TEST(KeloRender, WritesAStereoFloatWavOfTheRequestedLength) {
  // The lengths also vary how the render divides into blocks: 96000 frames are exactly 750 blocks
  // of 128, while 22050 frames at block 100 leave a last block of only 50. A length of 0 must
  // still give a valid WAV, with no frames in it.
  for (const Length& length :
       {Length{"2", "48000", "128", 96000}, Length{"0.5", "44100", "100", 22050},
        Length{"0.01", "96000", "1", 960}, Length{"0", "48000", "128", 0}}) {
    SCOPED_TRACE(length.seconds + " s at " + length.rate + " Hz");
    ScratchDir dir;
    std::vector<std::string> args = {"--seconds", length.seconds, "--rate", length.rate,
                                     "--block",   length.block,   "--out",  dir.file("out.wav")};
    // A note must start inside the render, so the empty render has none.
    if (length.frames > 0) args.insert(args.end(), {"--note", "0:36:1"});
    ToolResult result = runRender(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    WavData wav;
    // readWav returns an error text, and an empty one means the file was read. ASSERT stops the
    // test here, as the fields checked below would mean nothing otherwise.
    ASSERT_EQ(readWav(dir.file("out.wav"), wav), "");
    // Format tag 3 is IEEE float in the WAV header; 1 would be integer PCM.
    EXPECT_EQ(wav.formatTag, 3);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.bitsPerSample, 32);
    EXPECT_EQ(wav.sampleRate, std::stoi(length.rate));
    EXPECT_EQ(wav.frames(), length.frames);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.wav"});
  }
}

// Each note starts at the frame nearest its time, whatever the block size, and
// notes may be given in any order.
TEST(KeloRender, NotesStartAtTheirExactFrame) {
  struct Case {
    std::string rate, block;
    std::vector<std::string> notes;
    int64_t firstFrame;
  };
  // 0.0101 s at 48000 Hz is frame 484.8, so rounding gives 485 where cutting off would give 484.
  // That frame lies inside a block for each size used: 3 × 128 + 101, 4 × 100 + 85 and 69 × 7 + 2.
  // A note moved to a block's start would therefore be noticed. The case with block 7 lists the
  // later note first, to show that order does not matter.
  for (const Case& c :
       {Case{"48000", "128", {"0.0101:36:1"}, 485}, Case{"48000", "100", {"0.0101:36:1"}, 485},
        Case{"48000", "7", {"0.5:38:1", "0.0101:36:1"}, 485},
        Case{"44100", "128", {"0.25:36:0.5"}, 11025}}) {
    SCOPED_TRACE(c.rate + " Hz, block " + c.block);
    ScratchDir dir;
    std::vector<std::string> args = {"--seconds", "0.6",   "--rate", c.rate,
                                     "--block",   c.block, "--out",  dir.file("out.wav")};
    for (const std::string& note : c.notes) args.insert(args.end(), {"--note", note});
    ToolResult result = runRender(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    WavData wav;
    ASSERT_EQ(readWav(dir.file("out.wav"), wav), "");
    // Holds only if the output is exactly zero before the hit and the drum's very first frame is
    // not, so a change to a drum's attack can move this number.
    EXPECT_EQ(firstSoundFrame(wav), c.firstFrame);
  }
}

// Settings reach the engine by key, later ones winning: volume 0 is exact silence.
TEST(KeloRender, SettingsReachTheEngineInOrder) {
  struct Case {
    std::vector<std::string> settings;
    bool silent;
  };
  // The third case sets volume twice and must sound, which proves that the later value wins. The
  // fourth silences pad 1 through its level and then sets another key, which must not undo the
  // first.
  for (const Case& c :
       {Case{{}, false}, Case{{"volume=0"}, true}, Case{{"volume=0", "volume=0.6"}, false},
        Case{{"k1Level=0", "k1Tune=3"}, true}}) {
    ScratchDir dir;
    std::vector<std::string> args = {"--seconds", "0.5",   "--note",           "0:36:1",
                                     "--report",  "--out", dir.file("out.wav")};
    for (const std::string& setting : c.settings) args.insert(args.end(), {"--set", setting});
    ToolResult result = runRender(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Compares two truth values: a silent case needs a peak of exactly 0, and a sounding case
    // needs any other value.
    EXPECT_EQ(reportValue(result.out, "peak") == 0.0, c.silent) << result.out;
  }
}

TEST(KeloRender, ReportMatchesTheFile) {
  ScratchDir dir;
  ToolResult result =
      runRender({"--seconds", "1", "--note", "0.1:38:1", "--report", "--out", dir.file("out.wav")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(lineCount(result.out), 1);
  WavData wav;
  ASSERT_EQ(readWav(dir.file("out.wav"), wav), "");
  // The peak is worked out again from the samples in the file, over both channels, so the report
  // is checked against what was really written. It is compared with a small tolerance because the
  // report carries it as text.
  float peak = 0;
  for (float x : wav.samples) peak = std::max(peak, std::fabs(x));
  EXPECT_EQ(reportValue(result.out, "frames"), 48000);
  EXPECT_NEAR(reportValue(result.out, "peak"), peak, 1e-6);
  EXPECT_EQ(reportValue(result.out, "finite"), 1);
}

TEST(KeloRender, HelpNamesEveryOption) {
  ToolResult result = runRender({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  // The list is kept by hand, so a new option is checked only once it is added here. A match
  // anywhere in the standard output will do.
  for (const char* option : {"--program", "--set", "--note", "--pad-sample", "--seconds", "--rate",
                             "--block", "--tempo", "--out", "--report"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace kelo::render::testing

namespace kelo::render::testing {
namespace {

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KeloRender, RhythmLastsItsBarsPlusTheTailAndWritesThePluginsPatternFile) {
  ScratchDir dir;
  ToolResult result = runRender({"--rhythm", "4", "--bpm", "120", "--seconds", "0.5", "--midi",
                                 dir.file("house.mid"), "--out", dir.file("house.wav"), "--report"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // With --rhythm, --seconds is the tail added after the bars, not the whole length: 384000 frames
  // of rhythm and 24000 of tail make 408000.
  EXPECT_EQ(reportValue(result.out, "frames"), 4 * 2 * 48000 + 24000);  // 4 bars of 2 s + 0.5 s
  EXPECT_GT(reportValue(result.out, "peak"), 0.1);
  // Compared byte for byte, so any change to the pattern or to how the MIDI file is written needs
  // a new reference file.
  EXPECT_EQ(fileBytes(dir.file("house.mid")),
            fileBytes(KELO_SOURCE_DIR "/tests/golden/midi/house-4-bars-120.mid"));
}

TEST(KeloRender, RhythmStopsAfterItsBarsOrAfterPlayOnce) {
  ScratchDir dir;
  // 1 bar at 240 bpm is 1 s; the tail of 3 s lets every voice end.
  for (auto [playOnce, lastBeforeSeconds] : {std::pair{"", 1.0 + 2.5}, std::pair{"1", 1.0 + 2.5}}) {
    std::vector<std::string> args = {"--rhythm", "2", "--bpm", "240", "--seconds", "3",
                                     "--set", "rvLevel=0", "--out", dir.file("r.wav"), "--report"};
    // The empty string marks the run without the option; its first character is the terminator,
    // which counts as false.
    if (*playOnce) args.insert(args.end(), {"--play-once", playOnce});
    ToolResult result = runRender(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(reportValue(result.out, "active_voices"), 0);
    // with play-once 1 the second bar never plays: the sound ends a bar earlier
    double last = reportValue(result.out, "last_sound");
    // Two bars last 2 s and may ring until 3.5 s. Dropping the second bar takes away 1 s, of which
    // 0.9 s is demanded, so the limit becomes 2.6 s and leaves 0.1 s of slack.
    EXPECT_LT(last, *playOnce ? lastBeforeSeconds - 0.9 : lastBeforeSeconds) << playOnce;
  }
}

TEST(KeloRender, AFollowedTransportStartsTheRhythm) {
  ScratchDir dir;
  // The control run: with no note, rhythm or transport the render must be exactly silent, so the
  // sound in the second run can only come from following.
  ToolResult silent = runRender({"--seconds", "1", "--out", dir.file("a.wav"), "--report"});
  ToolResult followed =
      runRender({"--follow", "3.5:1", "--seconds", "3", "--out", dir.file("b.wav"), "--report"});
  ASSERT_EQ(followed.exitCode, 0) << followed.err;
  EXPECT_EQ(reportValue(silent.out, "peak"), 0.0);
  EXPECT_GT(reportValue(followed.out, "peak"), 0.1);
}

}  // namespace
}  // namespace kelo::render::testing

namespace kelo::render::testing {
namespace {

// Each call writes the same file name again, so the bytes are read back before returning and
// callers compare copies in memory. The exit code is checked with EXPECT because ASSERT cannot be
// used in a function that returns a value.
std::vector<uint8_t> renderedBytes(const ScratchDir& dir, std::vector<std::string> args) {
  std::string out = dir.file("program.wav");
  args.insert(args.end(), {"--out", out});
  ToolResult result = runRender(args);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program is named by its number, its full name or its preset name, and each
// gives the same render; the defaults give another.
TEST(KeloRender, AProgramIsFoundByNumberOrName) {
  ScratchDir dir;
  const std::vector<std::string> rhythm = {"--rhythm", "1", "--seconds", "0.2"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), rhythm.begin(), rhythm.end());
    return renderedBytes(dir, args);
  };
  // The comparisons rely on the render being repeatable: the same arguments must give the same
  // bytes in every run.
  std::vector<uint8_t> byNumber = with({"--program", "1"});
  EXPECT_EQ(with({"--program", "Havana Nights"}), byNumber);
  EXPECT_EQ(with({"--program", "Latin: Havana Nights"}), byNumber);
  EXPECT_EQ(with({"--program", "Sertão Baião"}), with({"--program", "4"}));
  // Guards the checks above: if --program were accepted but ignored, they would all pass, and only
  // this one would fail.
  EXPECT_NE(with({}), byNumber);
}

// The program replaces the defaults and --set settings still come after it:
// "Init" is the defaults with its four hat values, and volume 0 silences any program.
TEST(KeloRender, ProgramValuesComeBeforeTheSettings) {
  ScratchDir dir;
  const std::vector<std::string> rhythm = {"--rhythm", "1", "--seconds", "0.2"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), rhythm.begin(), rhythm.end());
    return renderedBytes(dir, args);
  };
  EXPECT_EQ(with({"--program", "Init"}), with({"--set", "k3Decay=0.05", "--set", "k3Choke=1",
                                             "--set", "k4Decay=0.35", "--set", "k4Choke=1"}));
  // k4Decay is left out on the right, so equality means that 0.4 is its default. Init sets it to
  // 0.35; had the program been applied after the setting, 0.35 would remain and the files would
  // differ.
  EXPECT_EQ(with({"--program", "0", "--set", "k4Decay=0.4"}),
            with({"--set", "k3Decay=0.05", "--set", "k3Choke=1", "--set", "k4Choke=1"}));
  // 72 is the highest number accepted, as the refusal table expects 73 to be unknown.
  for (const char* program : {"27", "72"}) {
    ToolResult result = runRender({"--program", program, "--set", "volume=0", "--rhythm", "1",
                                   "--report", "--out", dir.file("silent.wav")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(reportValue(result.out, "peak"), 0.0) << program;
  }
}

}  // namespace
}  // namespace kelo::render::testing
