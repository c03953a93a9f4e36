// bench: real-time factors of the sandboxed and the native engine side by side.
// Every measurement runs in a child process of its own, so each case starts from
// a fresh engine (the native build's state is process-wide).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scenarios.h"

namespace {

using namespace kelo::bench;

struct Config {
  double seconds = 20;  // audio per case (idle: ten times as much)
  int repeats = 3;      // best of
  bool check = false;   // exit status 1 when a goal is missed
};

const char USAGE[] =
    "Usage: bench [--seconds N] [--repeats N] [--check]\n"
    "Real-time factors of the sandboxed and the native engine, side by side.\n"
    "  --seconds N   seconds of audio per case (default 20; idle renders ten times as much)\n"
    "  --repeats N   measurements per case, the fastest counts (default 3)\n"
    "  --check       exit with status 1 when a goal is missed\n";

// Goals for the plug-in's engine.
constexpr double STRESS_GOAL = 120;  // × real time, sandbox
constexpr double RATIO_GOAL = 1.35;  // sandbox cost / native cost, stress
constexpr double IDLE_GOAL = 5000;   // × real time, sandbox
constexpr double RHYTHM_GOAL = 10;   // % the player adds over the same hits as notes

bool parseConfig(int argc, char** argv, Config& config) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    } else if (arg == "--check") {
      config.check = true;
    } else if ((arg == "--seconds" || arg == "--repeats") && i + 1 < argc) {
      char* end;
      double value = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(value > 0)) return false;
      if (arg == "--seconds") {
        config.seconds = value;
      } else {
        config.repeats = static_cast<int>(value);
      }
    } else {
      return false;
    }
  }
  return config.repeats >= 1;
}

// The result of `measure` (CPU seconds) run in a child process of its own, so
// every measurement starts from a fresh engine; negative on failure.
double inChild(const std::function<double()>& measure) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    double seconds = measure();
    ssize_t written = write(fds[1], &seconds, sizeof seconds);
    _exit(written == sizeof seconds ? 0 : 1);
  }
  close(fds[1]);
  double seconds = -1;
  if (pid < 0 || read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  close(fds[0]);
  int status;
  if (pid > 0) waitpid(pid, &status, 0);
  return seconds;
}

double measureInChild(Build build, const Scenario& scenario) {
  return inChild([&] { return measureCpuSeconds(build, scenario); });
}

// Best CPU seconds of `calls` pattern renderings over the repeats.
double bestPatternSeconds(Build build, int calls, int repeats) {
  double best = -1;
  for (int r = 0; r < repeats; ++r) {
    double cpu = inChild([&] { return measurePatternCpuSeconds(build, calls); });
    if (cpu >= 0 && (best < 0 || cpu < best)) best = cpu;
  }
  return best;
}

struct Row {
  std::string name;
  double sandbox, native;  // CPU seconds per audio second
};

// Best (smallest) CPU seconds per second of audio for both builds. The builds take
// turns, so a busy moment of the machine hits both alike.
Row measureCase(const Scenario& scenario, int repeats) {
  double best[2] = {-1, -1};
  for (int r = 0; r < repeats; ++r) {
    for (Build build : {Build::SANDBOX, Build::NATIVE}) {
      double cpu = measureInChild(build, scenario);
      if (cpu < 0) {
        std::fprintf(stderr, "bench: %s engine failed in case '%s'\n", buildName(build),
                     scenario.name.c_str());
        std::exit(2);
      }
      double& b = best[build == Build::SANDBOX ? 0 : 1];
      if (b < 0 || cpu < b) b = cpu;
    }
  }
  double audio = static_cast<double>(scenario.frames) / SAMPLE_RATE;
  // A case too fast for the clock still gets a finite, very large factor.
  return {scenario.name, std::max(best[0], 1e-9) / audio, std::max(best[1], 1e-9) / audio};
}

void printRow(const Row& row) {
  std::printf("%-26s %12.0f× %12.0f× %10.2f\n", row.name.c_str(), 1 / row.sandbox, 1 / row.native,
              row.sandbox / row.native);
}

void printStage(const char* name, double sandbox, double native) {
  std::printf("  %-24s %8.3f%% %9.3f%%\n", name, 100 * sandbox, 100 * native);
}

bool goal(const char* text, double value, double limit, bool atLeast) {
  bool met = atLeast ? value >= limit : value <= limit;
  std::printf("  %-36s %10.2f  (goal %s %g) %s\n", text, value, atLeast ? "≥" : "≤", limit,
              met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  Config config;
  if (!parseConfig(argc, argv, config)) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  std::vector<Scenario> scenarios = {
      idleScenario(10 * config.seconds),
      kickScenario(config.seconds),
      stressScenario(config.seconds, StressStages::ALL),
      tailScenario(config.seconds, true),
      tailScenario(config.seconds, false),
      stressScenario(config.seconds, StressStages::VOICES),
      stressScenario(config.seconds, StressStages::VOICES_AND_DRIVE_GLUE_EQ),
      rhythmScenario(config.seconds, false),
      rhythmScenario(config.seconds, true),
  };

  std::printf("Kelo engine: %d Hz, %d-frame blocks, %g s of audio per case, best of %d\n",
              SAMPLE_RATE, BLOCK, config.seconds, config.repeats);
  std::printf("Real-time factor = seconds of audio per CPU second.\n\n");
  std::printf("%-26s %13s %13s %10s\n", "case", "sandbox", "native", "cost ratio");
  std::vector<Row> rows;
  for (const Scenario& scenario : scenarios) {
    rows.push_back(measureCase(scenario, config.repeats));
    printRow(rows.back());
    std::fflush(stdout);
  }
  const Row& idle = rows[0];
  const Row& stress = rows[2];
  const Row& voices = rows[5];
  const Row& effects = rows[6];

  std::printf("\nStress split by stage (share of one core at real time):\n");
  std::printf("  %-24s %9s %10s\n", "stage", "sandbox", "native");
  printStage("voices", voices.sandbox, voices.native);
  printStage("drive + glue + EQ", effects.sandbox - voices.sandbox, effects.native - voices.native);
  printStage("reverb", stress.sandbox - effects.sandbox, stress.native - effects.native);
  printStage("total", stress.sandbox, stress.native);

  const Row& rhythm = rows[7];
  const Row& rhythmNotes = rows[8];
  std::printf("\nRhythm: the player against the same hits played as notes:\n");
  std::printf("  %-24s %8.1f%% %9.1f%%\n", "extra cost of the player", 
              100 * (rhythm.sandbox / rhythmNotes.sandbox - 1), 100 * (rhythm.native / rhythmNotes.native - 1));
  const int patternCalls = 200;
  double patternSandbox = bestPatternSeconds(Build::SANDBOX, patternCalls, config.repeats);
  double patternNative = bestPatternSeconds(Build::NATIVE, patternCalls, config.repeats);
  std::printf("  %-24s %7.0f µs %8.0f µs\n", "generatePattern(32 bars)",
              1e6 * patternSandbox / patternCalls, 1e6 * patternNative / patternCalls);

  std::printf("\nGoals:\n");
  bool met = goal("stress, sandbox (× real time)", 1 / stress.sandbox, STRESS_GOAL, true);
  met =
      goal("stress, sandbox/native cost", stress.sandbox / stress.native, RATIO_GOAL, false) && met;
  met = goal("idle, sandbox (× real time)", 1 / idle.sandbox, IDLE_GOAL, true) && met;
  met = goal("rhythm player's extra cost, sandbox (%)",
             100 * (rhythm.sandbox / rhythmNotes.sandbox - 1), RHYTHM_GOAL, false) && met;
  return config.check && !met ? 1 : 0;
}
