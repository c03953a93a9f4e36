// The benchmark cases: which parameters to change from the defaults, which notes
// to play at which frames, and for how long.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engines.h"

namespace kelo::bench {

struct Setting {
  int index;
  float value;
};

struct Hit {
  int64_t frame;
  int note;
  float velocity;
};

struct Scenario {
  std::string name;
  std::vector<Setting> settings;  // over the parameter defaults
  std::vector<Hit> hits;          // sorted by frame
  int64_t frames = 0;
  bool flushDenormals = true;
  float tempo = 120.0f;
};

inline constexpr int SAMPLE_RATE = 48000;
inline constexpr int BLOCK = 128;

// A case with its master effects reduced to the voices alone, the voices with
// drive, glue and EQ, or everything (the reverb too): the differences are what
// each stage costs.
enum class Stages { VOICES, VOICES_AND_DRIVE_GLUE_EQ, ALL };

Scenario idleScenario(double seconds);
Scenario kickScenario(double seconds);
Scenario stressScenario(double seconds, Stages stages);
Scenario tailScenario(double seconds, bool flushDenormals);

// Every lane busy on every sixteenth with rolls, swing, humanize and fills: the
// rhythm player run by its key for the whole length, or (asNotes) the same hits
// as its pattern lists them, played as notes with the player off.
Scenario rhythmScenario(double seconds, bool asNotes);

// The factory programs of the typical case: each one's own rhythm, as a user
// plays it.
inline const char* const TYPICAL_PROGRAMS[] = {"Electronic: Warehouse", "Hip-hop & trap: Atlanta Trap",
                                               "Tribal: Taiko Thunder"};

// A factory program (by its full name, "Category: Name") with its rhythm key
// held from the start at 120 bpm: the rhythm player plays the program's groove
// on its kit through its effects. An unknown name gives a case without frames.
Scenario programRhythmScenario(double seconds, const char* program, Stages stages);

// CPU seconds of `calls` generatePattern(32, v) calls (v cycling 0 … 7) with
// every lane busy, on a fresh engine.
double measurePatternCpuSeconds(Build build, int calls);

// Renders the scenario on a fresh engine in BLOCK-frame calls, cut at hit frames,
// and returns the CPU seconds the rendering took (setup excluded).
double measureCpuSeconds(Build build, const Scenario& scenario);

}  // namespace kelo::bench
