/*
 * Turns the command line into a RenderOptions, or into one line naming the first problem.
 * parseOptions looks for a help request, then walks the arguments in order and hands values to
 * helpers that write into the options and return an empty string or an error. Rules that span
 * several options are checked after the walk, so --midi may stand before --rhythm. Notes are
 * checked against the render length here, except with --rhythm, where the caller does it once an
 * engine can tell how long a bar is.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "kelo_factory_programs.h"
#include "kelo_params_table.h"

namespace kelo::render {
namespace {

// Ranges, defaults and program numbers are plain text here and nothing ties them to options.h or
// the program table, so a changed limit has to be changed in this text too.
const char USAGE[] =
    R"(Usage: kelo-render [options] --out FILE.wav

Renders the Kelo engine offline into a stereo 32-bit float WAV file. The engine
starts from its default parameters, plays the given notes at their exact frames
and runs for the given length.

Options:
  --program N|NAME         Starts from factory program N (0-72) instead of the
                           defaults; NAME is its name, with or without the
                           category ("Havana Nights", "Latin: Havana Nights").
  --set KEY=VALUE          Sets an engine parameter by its key (k1Model, k1Decay,
                           drDrive, rvLevel, volume, ...) to an engine value.
                           Repeatable; later settings win, also over --program.
  --note SECONDS:NOTE:VELOCITY
                           Plays MIDI note NOTE (0-127) with velocity 0-1 at the
                           given time. Repeatable. In pads key mode notes
                           36 38 42 46 39 37 45 49 strike pads 1-8.
  --pad-sample PAD:FILE.wav
                           Loads a 48 kHz WAV (16-bit PCM or 32-bit float, mono
                           or stereo; stereo is mixed to mono; cut to 3 s) onto
                           pad PAD (1-8) for the sample model (kNModel=18).
  --seconds N              Length of the render in seconds (0-600; default 2).
  --rate HZ                Sample rate, 8000-192000 (default 48000).
  --block N                Largest engine render call in frames, 1-128
                           (default 128). Calls are also cut at note frames.
  --bpm BPM, --tempo BPM   Tempo for the rhythm engine and synced LFOs
                           (default 120).
  --rhythm BARS            Plays the rhythm of the current settings from bar 0,
                           as a rhythm key would, for BARS bars (1-1024); the
                           output then lasts those bars plus --seconds of tail.
  --variation V            The take the rhythm plays, 0-7 (default 0): the
                           rhythm key 120 + V.
  --play-once BARS         Sets the engine's play-once length before the rhythm
                           starts, so it stops by itself after BARS bars.
  --midi FILE.mid          With --rhythm: also writes that pattern (BARS bars,
                           the take, the tempo) as a Standard MIDI File, the
                           bytes the plug-in's pattern writer writes.
  --follow BEATS[:BARS]    Simulates a host transport that plays from song
                           position BEATS (quarter notes) for the whole render,
                           looping back there after BARS bars of 4 beats; the
                           rhythm follows it with the take of --variation.
  --out FILE.wav           Output file. Written next to its final name and moved
                           into place when complete; nothing is left on failure.
  --report                 Prints one line after rendering: frames, peak, whether
                           every sample was finite, the last non-silent time and
                           the number of voices still sounding.
  --help                   Shows this text.
)";

// strtod needs a terminated string, which a view does not promise, hence the copy. The end pointer
// must reach the end of the copy, so "1.5x" fails at the x. errno is cleared first because strtod
// sets it on a range error but does not reset it on success. isfinite turns away "inf" and "nan",
// which strtod accepts.
bool parseDouble(std::string_view text, double& value) {
  std::string copy(text);
  if (copy.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(copy.c_str(), &end);
  return errno == 0 && end == copy.c_str() + copy.size() && std::isfinite(value);
}

// The whole text must be a base 10 number: "48000" passes, "48000.0" stops at the point and "0x10"
// at the x. Empty text returns before value is written, so the result has to be tested before
// value is read.
bool parseInt(std::string_view text, long& value) {
  std::string copy(text);
  if (copy.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(copy.c_str(), &end, 10);
  return errno == 0 && end == copy.c_str() + copy.size();
}

int paramIndex(std::string_view key) {
  for (int i = 0; i < kelo::PARAM_COUNT; ++i) {
    if (key == std::string_view(kelo::PARAM_KEYS[i])) return i;
  }
  return -1;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Splits at the first equals sign, so "volume=0.5" gives the key "volume" and 0.5, and a second
// sign ends up in the value and fails as a number. The engine's range for the parameter is not
// checked here. Repeated keys are all kept, and prepareEngine applies them in order, so the last
// one wins.
std::string parseSetting(std::string_view text, RenderOptions& options) {
  size_t equals = text.find('=');
  if (equals == std::string_view::npos) return "--set expects KEY=VALUE, got " + quoted(text);
  std::string_view key = text.substr(0, equals);
  std::string_view valueText = text.substr(equals + 1);
  int index = paramIndex(key);
  if (index < 0) return "unknown parameter key " + quoted(key);
  double value;
  if (!parseDouble(valueText, value)) {
    return "value of " + std::string(key) + " is not a number: " + quoted(valueText);
  }
  options.settings.push_back({index, static_cast<float>(value)});
  return "";
}

// For "0.5:36:0.9" the colons are at 3 and 6, which cuts the text into "0.5", "36" and "0.9". A
// third colon stays in the velocity part and makes it fail as a number.
std::string parseNote(std::string_view text, RenderOptions& options) {
  size_t first = text.find(':');
  // Without a first colon, second becomes npos too, so the single test below catches either one
  // missing.
  size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
  if (second == std::string_view::npos) {
    return "--note expects SECONDS:NOTE:VELOCITY, got " + quoted(text);
  }
  double seconds, velocity;
  long note;
  if (!parseDouble(text.substr(0, first), seconds) || seconds < 0) {
    return "note time must be a number of seconds of 0 or more, got " + quoted(text);
  }
  if (!parseInt(text.substr(first + 1, second - first - 1), note) || note < 0 || note > 127) {
    return "note must be a whole number from 0 to 127, got " + quoted(text);
  }
  if (!parseDouble(text.substr(second + 1), velocity) || velocity < 0 || velocity > 1) {
    return "velocity must be a number from 0 to 1, got " + quoted(text);
  }
  options.notes.push_back({seconds, static_cast<int>(note), static_cast<float>(velocity)});
  return "";
}

// Only the first colon separates, so the path may contain more of them: "3:a:b.wav" loads
// "a:b.wav". The pad is stored counting from 0, here as 2. The file is not opened during parsing.
std::string parsePadSample(std::string_view text, RenderOptions& options) {
  size_t colon = text.find(':');
  long pad;
  if (colon == std::string_view::npos || colon + 1 == text.size()) {
    return "--pad-sample expects PAD:FILE.wav, got " + quoted(text);
  }
  if (!parseInt(text.substr(0, colon), pad) || pad < 1 || pad > 8) {
    return "pad must be a whole number from 1 to 8, got " + quoted(text);
  }
  options.padSamples.push_back({static_cast<int>(pad - 1), std::string(text.substr(colon + 1))});
  return "";
}

std::string parseProgram(std::string_view text, RenderOptions& options) {
  options.program = findProgram(text);
  if (options.program < 0) {
    return "unknown program " + quoted(text) + ": give 0-" +
           std::to_string(kelo::FACTORY_PROGRAM_COUNT - 1) +
           " or a name such as 'Havana Nights' or 'Latin: Havana Nights'";
  }
  return "";
}

// "16:4" starts at beat 16 and loops after 4 bars, which renderNotes turns into 16 beats, so the
// position jumps back on reaching 32. Without a colon, substr(0, npos) is the whole text. A
// negative start is accepted, but a loop length of 0 is not, because 0 stands for no loop.
std::string parseFollow(std::string_view text, FollowOptions& follow) {
  size_t colon = text.find(':');
  follow.on = true;
  if (!parseDouble(text.substr(0, colon), follow.startBeats)) {
    return "--follow expects a song position in beats, got " + quoted(text);
  }
  if (colon != std::string_view::npos &&
      (!parseDouble(text.substr(colon + 1), follow.loopBars) || follow.loopBars <= 0)) {
    return "--follow loop length must be a positive number of bars, got " + quoted(text);
  }
  return "";
}

// Every note must start inside the render, or it would silently never sound.
}  // namespace

// Compares frames rather than seconds, with the same rounding that schedule uses, so both agree on
// where a note lands. At 48000 Hz a 2 s render has frames 0 to 95999: a note at 2.0 s falls on
// 96000 and is refused, and so is one at 1.999995 s, which rounds up to 96000.
std::string checkNotesInside(const RenderOptions& options, double totalSeconds) {
  for (const NoteEvent& note : options.notes) {
    if (std::llround(note.seconds * options.rate) >= std::llround(totalSeconds * options.rate)) {
      return "note at " + std::to_string(note.seconds) + " s starts after the end of the " +
             std::to_string(totalSeconds) + " s render";
    }
  }
  return "";
}

int findProgram(std::string_view text) {
  long number;
  // A text that parses as a number is settled here: out of range gives -1 and the names are not
  // tried.
  if (parseInt(text, number)) {
    return number >= 0 && number < kelo::FACTORY_PROGRAM_COUNT ? static_cast<int>(number) : -1;
  }
  for (int p = 0; p < kelo::FACTORY_PROGRAM_COUNT; ++p) {
    std::string_view name = kelo::FACTORY_PROGRAM_NAMES[p];
    // In "Latin: Havana Nights" the separator is at 5, so the short name starts at 7. Matching is
    // case-sensitive and the first hit wins, so if two categories shared a short name, the full
    // name would be needed to reach the later one.
    size_t colon = name.find(": ");
    if (text == name || (colon != std::string_view::npos && text == name.substr(colon + 2))) {
      return p;
    }
  }
  return -1;
}

std::string parseOptions(int argc, const char* const* argv, RenderOptions& options) {
  for (int i = 1; i < argc; ++i) {
    // This pass looks at every argument, even one that stands where a value belongs, so help is
    // shown however broken the rest of the line is.
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      options.help = true;
      return "";
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    if (name == "--report") {
      options.report = true;
      continue;
    }
    // This list and the chain below must name the same options. The last branch takes whatever is
    // left as --out, so a name added only here would overwrite the output path.
    bool takesValue = name == "--program" || name == "--set" || name == "--note" ||
                      name == "--pad-sample" || name == "--seconds" || name == "--rate" ||
                      name == "--block" || name == "--tempo" || name == "--bpm" ||
                      name == "--rhythm" || name == "--variation" || name == "--play-once" ||
                      name == "--midi" || name == "--follow" || name == "--out";
    if (!takesValue) return "unknown option " + quoted(name) + " (see --help)";
    if (i + 1 >= argc) return std::string(name) + " needs a value (see --help)";
    // The next argument is taken as it is, even with a leading dash, which lets "--follow -4"
    // through as a negative position.
    std::string_view value = argv[++i];
    std::string error;
    if (name == "--program") {
      error = parseProgram(value, options);
    } else if (name == "--set") {
      error = parseSetting(value, options);
    } else if (name == "--note") {
      error = parseNote(value, options);
    } else if (name == "--pad-sample") {
      error = parsePadSample(value, options);
    } else if (name == "--seconds") {
      if (!parseDouble(value, options.seconds) || options.seconds < 0 ||
          options.seconds > MAX_SECONDS) {
        error = "length must be a number of seconds from 0 to 600, got " + quoted(value);
      }
    } else if (name == "--rate") {
      long rate;
      if (!parseInt(value, rate) || rate < MIN_RATE || rate > MAX_RATE) {
        error = "rate must be a whole number of Hz from 8000 to 192000, got " + quoted(value);
      }
      options.rate = static_cast<int>(rate);
    } else if (name == "--block") {
      long block;
      // The upper limit is also the size of the sample buffers in renderNotes, and the lower one
      // keeps block from being a zero divisor there.
      if (!parseInt(value, block) || block < 1 || block > MAX_BLOCK) {
        error = "block must be a whole number of frames from 1 to 128, got " + quoted(value);
      }
      options.block = static_cast<int>(block);
    } else if (name == "--tempo" || name == "--bpm") {
      // Zero has to be refused because rhythmFrames divides by the tempo.
      if (!parseDouble(value, options.tempo) || options.tempo <= 0) {
        error = "tempo must be a positive number of beats per minute, got " + quoted(value);
      }
    } else if (name == "--rhythm" || name == "--play-once") {
      long bars;
      if (!parseInt(value, bars) || bars < 1 || bars > MAX_BARS) {
        error = std::string(name) + " must be a whole number of bars from 1 to 1024, got " +
                quoted(value);
      }
      (name == "--rhythm" ? options.rhythmBars : options.playOnce) = static_cast<int>(bars);
    } else if (name == "--variation") {
      long variation;
      // renderNotes adds this to RHYTHM_KEY, so the range decides which keys can be struck.
      if (!parseInt(value, variation) || variation < 0 || variation > 7) {
        error = "variation must be a whole number from 0 to 7, got " + quoted(value);
      }
      options.variation = static_cast<int>(variation);
    } else if (name == "--midi") {
      options.midiOut = std::string(value);
      // An empty name would later read as "no MIDI file wanted", so it is reported instead of
      // being ignored.
      if (options.midiOut.empty()) error = "--midi needs a file name";
    } else if (name == "--follow") {
      error = parseFollow(value, options.follow);
    } else {
      options.out = std::string(value);
      if (options.out.empty()) error = "--out needs a file name";
    }
    // One exit for all branches: the first error ends the walk, and the options read up to then
    // stay written.
    if (!error.empty()) return error;
  }
  if (options.out.empty()) return "missing --out FILE.wav (see --help)";
  if (!options.midiOut.empty() && options.rhythmBars == 0) return "--midi needs --rhythm BARS";
  if (options.follow.on && options.rhythmBars > 0) {
    return "--follow and --rhythm cannot be combined: the transport starts the rhythm";
  }
  // With --rhythm the length is known once the engine says how long a bar is.
  return options.rhythmBars > 0 ? "" : checkNotesInside(options, options.seconds);
}

const char* usageText() { return USAGE; }

}  // namespace kelo::render
