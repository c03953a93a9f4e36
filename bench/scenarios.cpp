#include "scenarios.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelo_factory_programs.h"
#include "kelo_params_table.h"

namespace kelo::bench {
namespace {

constexpr double BEATS_PER_SECOND = 2.0;  // 120 bpm

int64_t framesOf(double seconds) { return std::llround(seconds * SAMPLE_RATE); }

double cpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

}  // namespace

Scenario idleScenario(double seconds) {
  // A fresh engine: nothing sounding and the reverb asleep.
  return Scenario{"idle", {}, {}, framesOf(seconds)};
}

Scenario kickScenario(double seconds) {
  // Pad 1 struck every half second, so one voice (and the reverb) runs throughout.
  Scenario s{"one kick", {}, {}, framesOf(seconds)};
  for (int64_t frame = 0; frame < s.frames; frame += SAMPLE_RATE / 2)
    s.hits.push_back({frame, 36, 1.0f});
  return s;
}

Scenario stressScenario(double seconds, Stages stages) {
  static const char* NAMES[] = {"stress, voices only", "stress, + drive/glue/EQ", "stress"};
  Scenario s{NAMES[static_cast<int>(stages)], {}, {}, framesOf(seconds)};
  bool effects = stages != Stages::VOICES;
  s.settings = {{P_drDrive, effects ? 0.5f : 0.0f},
                {P_glue, effects ? 0.5f : 0.0f},
                {P_eqLow, effects ? 6.0f : 0.0f},
                {P_eqHigh, effects ? -6.0f : 0.0f},
                {P_rvLevel, stages == Stages::ALL ? 0.8f : 0.0f}};
  // Every pad on every sixteenth, each strike followed by two quick re-strikes
  // a third of a step apart, as a roll would play them.
  const int64_t step = std::llround(SAMPLE_RATE / BEATS_PER_SECOND / 4);
  const float rollVelocities[3] = {1.0f, 0.7f, 0.5f};
  for (int64_t start = 0; start < s.frames; start += step) {
    for (int r = 0; r < 3; ++r) {
      int64_t frame = start + r * step / 3;
      if (frame >= s.frames) break;
      for (int note : SLOT_NOTES) s.hits.push_back({frame, note, rollVelocities[r]});
    }
  }
  return s;
}

Scenario tailScenario(double seconds, bool flushDenormals) {
  // One hit of every pad, then everything rings out into silence: voices end,
  // the reverb decays and then sleeps, filter states decay towards zero.
  Scenario s{flushDenormals ? "silent tail" : "silent tail, no FTZ",
             {},
             {},
             framesOf(seconds),
             flushDenormals};
  for (int note : SLOT_NOTES) s.hits.push_back({0, note, 1.0f});
  return s;
}

namespace {

std::vector<Setting> busyRhythmSettings() {
  std::vector<Setting> settings = {{P_swing, 0.2f}, {P_humanize, 0.5f}, {P_fill, 2.0f},
                                   {P_evolve, 0.5f}};
  for (int lane = 0; lane < 8; ++lane) {
    int first = P_r1Mode + 7 * lane;
    settings.push_back({first, 3.0f});           // step mask
    settings.push_back({first + 3, 1.0f});       // chance
    settings.push_back({first + 5, 0.5f});       // rolls
    settings.push_back({first + 6, 65535.0f});   // every step
  }
  return settings;
}

}  // namespace

Scenario rhythmScenario(double seconds, bool asNotes) {
  Scenario s{asNotes ? "rhythm's hits as notes" : "rhythm, busy lanes", busyRhythmSettings(), {},
             framesOf(seconds)};
  if (!asNotes) {
    s.hits.push_back({0, 120, 1.0f});  // the rhythm key, held throughout
    return s;
  }
  // The pattern is what the player plays: its hits at their frames (1/16 steps
  // of 6000 samples at 120 bpm), each on its pad's key.
  std::unique_ptr<BenchEngine> engine = makeEngine(Build::SANDBOX, SAMPLE_RATE, true);
  for (int i = 0; i < PARAM_COUNT; ++i) engine->setParam(i, PARAM_DEFAULTS[i]);
  for (const Setting& setting : s.settings) engine->setParam(setting.index, setting.value);
  int bars = static_cast<int>(std::ceil(seconds / 2.0));
  int count = engine->generatePattern(bars, 0);
  const float* hits = engine->pattern() + 1;
  for (int k = 0; k < count; ++k) {
    int64_t frame = static_cast<int64_t>(std::ceil(hits[3 * k] * 6000.0f));
    if (frame < s.frames) {
      s.hits.push_back({frame, SLOT_NOTES[static_cast<int>(hits[3 * k + 1])], hits[3 * k + 2]});
    }
  }
  std::stable_sort(s.hits.begin(), s.hits.end(),
                   [](const Hit& a, const Hit& b) { return a.frame < b.frame; });
  return s;
}

Scenario programRhythmScenario(double seconds, const char* program, Stages stages) {
  static const char* SUFFIXES[] = {", voices only", ", + drive/glue/EQ", ""};
  const char* shortName = std::strrchr(program, ':');
  shortName = shortName != nullptr ? shortName + 2 : program;
  Scenario s{std::string(shortName) + SUFFIXES[static_cast<int>(stages)], {}, {}, 0};
  for (int p = 0; p < FACTORY_PROGRAM_COUNT; ++p) {
    if (std::strcmp(FACTORY_PROGRAM_NAMES[p], program) != 0) continue;
    for (int i = 0; i < PARAM_COUNT; ++i) s.settings.push_back({i, FACTORY_PROGRAM_VALUES[p][i]});
    s.frames = framesOf(seconds);
  }
  // The stages switched off as in the stress case: no drive, glue or EQ, then no reverb.
  if (stages == Stages::VOICES) {
    s.settings.insert(s.settings.end(), {{P_drDrive, 0.0f}, {P_glue, 0.0f}, {P_eqLow, 0.0f}, {P_eqHigh, 0.0f}});
  }
  if (stages != Stages::ALL) s.settings.push_back({P_rvLevel, 0.0f});
  s.hits.push_back({0, RHYTHM_KEY, 1.0f});  // the program's rhythm, variation 1, held throughout
  return s;
}

double measurePatternCpuSeconds(Build build, int calls) {
  std::unique_ptr<BenchEngine> engine = makeEngine(build, SAMPLE_RATE, true);
  for (int i = 0; i < PARAM_COUNT; ++i) engine->setParam(i, PARAM_DEFAULTS[i]);
  for (const Setting& setting : busyRhythmSettings()) engine->setParam(setting.index, setting.value);
  volatile int sink = 0;
  double start = cpuSeconds();
  for (int call = 0; call < calls; ++call) sink = sink + engine->generatePattern(32, call % 8);
  return cpuSeconds() - start;
}

double measureCpuSeconds(Build build, const Scenario& scenario) {
  std::unique_ptr<BenchEngine> engine = makeEngine(build, SAMPLE_RATE, scenario.flushDenormals);
  for (int i = 0; i < PARAM_COUNT; ++i) engine->setParam(i, PARAM_DEFAULTS[i]);
  for (const Setting& setting : scenario.settings) engine->setParam(setting.index, setting.value);
  engine->setTempo(scenario.tempo);

  float left[BLOCK], right[BLOCK];
  volatile float sink = 0;  // keeps the output live
  size_t next = 0;
  double start = cpuSeconds();
  for (int64_t frame = 0; frame < scenario.frames;) {
    while (next < scenario.hits.size() && scenario.hits[next].frame <= frame) {
      engine->noteOn(scenario.hits[next].note, scenario.hits[next].velocity);
      ++next;
    }
    int64_t end = std::min(scenario.frames, (frame / BLOCK + 1) * BLOCK);
    if (next < scenario.hits.size()) end = std::min(end, scenario.hits[next].frame);
    engine->render(static_cast<int>(end - frame), left, right);
    sink = sink + left[0] + right[0];
    frame = end;
  }
  return cpuSeconds() - start;
}

}  // namespace kelo::bench
