// Command-line options of kelo-render and their parsing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelo::render {

struct ParamSetting {
  int index;  // into the engine's parameter array
  float value;
};

struct NoteEvent {
  double seconds;  // when the note starts, from the start of the render
  int note;        // 0 … 127
  float velocity;  // 0 … 1
};

struct PadSampleFile {
  int pad;  // 0 … 7
  std::string path;
};

// A simulated host transport: plays from a song position, looping back to it
// after loopBars bars of four beats (0: no loop).
struct FollowOptions {
  bool on = false;
  double startBeats = 0.0;
  double loopBars = 0.0;
};

struct RenderOptions {
  int program = -1;                    // a factory program over the defaults, -1: none
  std::vector<ParamSetting> settings;  // applied in order over the defaults or the program
  std::vector<NoteEvent> notes;        // in command-line order
  std::vector<PadSampleFile> padSamples;
  double seconds = 2.0;  // the whole length, or with --rhythm the tail after the bars
  int rate = 48000;
  int block = 128;
  double tempo = 120.0;
  int rhythmBars = 0;  // > 0: play the rhythm from bar 0 for this many bars
  int variation = 0;   // the take, 0 … 7
  int playOnce = 0;    // > 0: the engine's play-once bars
  std::string midiOut;
  FollowOptions follow;
  std::string out;
  bool report = false;
  bool help = false;
};

inline constexpr int MAX_BLOCK = 128;
inline constexpr int MIN_RATE = 8000;
inline constexpr int MAX_RATE = 192000;
inline constexpr double MAX_SECONDS = 600.0;
inline constexpr int MAX_BARS = 1024;

// Parses argv[1 …] into options. Returns "" on success, otherwise one line saying
// what is wrong. With --help present nothing else is checked.
std::string parseOptions(int argc, const char* const* argv, RenderOptions& options);

// The factory program named by text: its number (0 … 72), its full name
// ("Latin: Havana Nights") or its preset name ("Havana Nights"); -1 if none.
int findProgram(std::string_view text);

// One line when a note starts at or after the end of a render of totalSeconds.
std::string checkNotesInside(const RenderOptions& options, double totalSeconds);

// The --help text.
const char* usageText();

}  // namespace kelo::render
