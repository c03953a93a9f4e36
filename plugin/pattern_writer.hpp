// Writing the rhythm pattern as a Standard MIDI File into "Kelo Patterns" in the
// user's documents folder. The process's writer thread (pattern_queue.*) runs
// writePatternFile for the jobs the audio thread queues; nothing is reported
// back, and a failure writes nothing.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace kelo {

struct PatternJob {
  std::vector<float> hits;  // time in steps, slot, velocity per hit
  float stepBeats = 0.0f;
  int steps = 0;
  int bars = 1;
  double bpm = 120.0;
  std::string name;  // the groove's label
  int variation = 0;
};

// "Pattern Bars" position (rounded, clamped to 0 … 5) → 1, 2, 4, 8, 16 or 32 bars.
int patternBarsAt(float position);

// "Kelo <name> v<variation + 1> <bars> bar[s] <%Y-%m-%d %H%M%S>.mid", with each of
// \ / : * ? " < > | & replaced by a hyphen.
std::string patternFileName(const std::string& name, int variation, int bars, const std::tm& localTime);

// The XDG documents folder: $XDG_DOCUMENTS_DIR, else the entry in
// $XDG_CONFIG_HOME/user-dirs.dirs, else the home folder's "Documents".
std::string documentsFolder();

// The worker's job: encode, create the folders, write the file. Returns the path
// written, or "" when nothing could be written.
std::string writePatternFile(const PatternJob& job);

}  // namespace kelo
