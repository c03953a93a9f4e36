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
  std::string only;     // when set: only the cases whose name contains it, no summary
};

const char USAGE[] =
    "Usage: bench [--seconds N] [--repeats N] [--check] [--only TEXT]\n"
    "Real-time factors of the sandboxed and the native engine, side by side.\n"
    "  --seconds N   seconds of audio per case (default 20; idle renders ten times as much)\n"
    "  --repeats N   measurements per case, the fastest counts (default 3)\n"
    "  --check       exit with status 1 when a goal is missed\n"
    "  --only TEXT   measure only the cases whose name contains TEXT (for profiling)\n";

// Goals for the plug-in's engine.
constexpr double STRESS_GOAL = 120;   // × real time, sandbox
constexpr double TYPICAL_GOAL = 150;  // × real time, sandbox
constexpr double IDLE_GOAL = 5000;    // × real time, sandbox
constexpr double RATIO_GOAL = 1.2;    // sandbox cost / native cost, every case
constexpr double RHYTHM_GOAL = 10;    // % the player adds over the same hits as notes

bool parseConfig(int argc, char** argv, Config& config) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    } else if (arg == "--check") {
      config.check = true;
    } else if (arg == "--only" && i + 1 < argc) {
      config.only = argv[++i];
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
  double sandbox = 0, native = 0;  // CPU seconds per audio second
};

// Best (smallest) CPU seconds per second of audio for both builds. The builds take
// turns, so a busy moment of the machine hits both alike.
Row measureCase(const Scenario& scenario, int repeats) {
  if (scenario.frames <= 0) {
    std::fprintf(stderr, "bench: case '%s' has nothing to render\n", scenario.name.c_str());
    std::exit(2);
  }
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

// The mean cost of several rows of equal length, as one row.
Row combined(const std::string& name, const std::vector<Row>& rows) {
  Row result{name};
  for (const Row& row : rows) {
    result.sandbox += row.sandbox / rows.size();
    result.native += row.native / rows.size();
  }
  return result;
}

void printRow(const Row& row) {
  std::printf("%-34s %11.0f× %11.0f× %10.2f\n", row.name.c_str(), 1 / row.sandbox, 1 / row.native,
              row.sandbox / row.native);
  std::fflush(stdout);
}

Row measureAndPrint(const Scenario& scenario, int repeats) {
  Row row = measureCase(scenario, repeats);
  printRow(row);
  return row;
}

// The three stage rows of a case (voices; + drive, glue, EQ; everything).
struct StageRows {
  Row voices, effects, all;
};

void printStages(const char* title, const StageRows& stress, const StageRows& typical) {
  std::printf("\n%s\n", title);
  std::printf("  %-20s %10s %10s %6s   %10s %10s %6s\n", "stage", "stress:", "", "", "typical:", "", "");
  std::printf("  %-20s %10s %10s %6s   %10s %10s %6s\n", "", "sandbox", "native", "ratio", "sandbox",
              "native", "ratio");
  auto line = [](const char* name, double sandboxA, double nativeA, double sandboxB, double nativeB) {
    std::printf("  %-20s %9.3f%% %9.3f%% %6.2f   %9.3f%% %9.3f%% %6.2f\n", name, 100 * sandboxA, 100 * nativeA,
                sandboxA / nativeA, 100 * sandboxB, 100 * nativeB, sandboxB / nativeB);
  };
  line("voices", stress.voices.sandbox, stress.voices.native, typical.voices.sandbox, typical.voices.native);
  line("drive + glue + EQ", stress.effects.sandbox - stress.voices.sandbox,
       stress.effects.native - stress.voices.native, typical.effects.sandbox - typical.voices.sandbox,
       typical.effects.native - typical.voices.native);
  line("reverb", stress.all.sandbox - stress.effects.sandbox, stress.all.native - stress.effects.native,
       typical.all.sandbox - typical.effects.sandbox, typical.all.native - typical.effects.native);
  line("total", stress.all.sandbox, stress.all.native, typical.all.sandbox, typical.all.native);
}

bool goal(const std::string& text, double value, double limit, bool atLeast) {
  bool met = atLeast ? value >= limit : value <= limit;
  std::printf("  %-40s %10.2f  (goal %s %g) %s\n", text.c_str(), value, atLeast ? "≥" : "≤", limit,
              met ? "met" : "MISSED");
  return met;
}

std::vector<Scenario> typicalScenarios(double seconds, Stages stages) {
  std::vector<Scenario> scenarios;
  for (const char* program : TYPICAL_PROGRAMS) scenarios.push_back(programRhythmScenario(seconds, program, stages));
  return scenarios;
}

}  // namespace

int main(int argc, char** argv) {
  Config config;
  if (!parseConfig(argc, argv, config)) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const double seconds = config.seconds;

  std::printf("Kelo engine: %d Hz, %d-frame blocks, %g s of audio per case, best of %d\n", SAMPLE_RATE,
              BLOCK, seconds, config.repeats);
  std::printf("Real-time factor = seconds of audio per CPU second; cost ratio = sandbox CPU / native CPU.\n\n");
  std::printf("%-34s %12s %12s %10s\n", "case", "sandbox", "native", "cost ratio");

  if (!config.only.empty()) {
    std::vector<Scenario> all = {idleScenario(10 * seconds), kickScenario(seconds),
                                 stressScenario(seconds, Stages::ALL), tailScenario(seconds, true),
                                 tailScenario(seconds, false), stressScenario(seconds, Stages::VOICES),
                                 stressScenario(seconds, Stages::VOICES_AND_DRIVE_GLUE_EQ),
                                 rhythmScenario(seconds, false), rhythmScenario(seconds, true)};
    for (Stages stages : {Stages::ALL, Stages::VOICES, Stages::VOICES_AND_DRIVE_GLUE_EQ}) {
      for (Scenario& s : typicalScenarios(seconds, stages)) all.push_back(std::move(s));
    }
    for (const Scenario& scenario : all) {
      if (scenario.name.find(config.only) != std::string::npos) measureAndPrint(scenario, config.repeats);
    }
    return 0;
  }

  const Row idle = measureAndPrint(idleScenario(10 * seconds), config.repeats);
  const Row kick = measureAndPrint(kickScenario(seconds), config.repeats);
  StageRows stress;
  stress.all = measureAndPrint(stressScenario(seconds, Stages::ALL), config.repeats);
  const Row tail = measureAndPrint(tailScenario(seconds, true), config.repeats);
  measureAndPrint(tailScenario(seconds, false), config.repeats);
  const Row rhythm = measureAndPrint(rhythmScenario(seconds, false), config.repeats);
  const Row rhythmNotes = measureAndPrint(rhythmScenario(seconds, true), config.repeats);

  // The typical case: each program's row, then all of them as one.
  StageRows typical;
  auto programRows = [&](Stages stages) {
    std::vector<Row> rows;
    for (const Scenario& scenario : typicalScenarios(seconds, stages)) {
      Row row = measureCase(scenario, config.repeats);
      row.name = "  " + row.name;
      printRow(row);
      rows.push_back(row);
    }
    return rows;
  };
  typical.all = combined("typical (the three above)", programRows(Stages::ALL));
  printRow(typical.all);

  std::printf("\nStage cases, for the split below:\n");
  stress.voices = measureAndPrint(stressScenario(seconds, Stages::VOICES), config.repeats);
  stress.effects = measureAndPrint(stressScenario(seconds, Stages::VOICES_AND_DRIVE_GLUE_EQ), config.repeats);
  typical.voices = combined("typical, voices only", programRows(Stages::VOICES));
  typical.effects = combined("typical, + drive/glue/EQ", programRows(Stages::VOICES_AND_DRIVE_GLUE_EQ));

  printStages("Split by stage (share of one core at real time; the differences between the stage cases):",
              stress, typical);

  std::printf("\nRhythm: the player against the same hits played as notes:\n");
  std::printf("  %-24s %8.1f%% %9.1f%%\n", "extra cost of the player",
              100 * (rhythm.sandbox / rhythmNotes.sandbox - 1), 100 * (rhythm.native / rhythmNotes.native - 1));
  const int patternCalls = 200;
  double patternSandbox = bestPatternSeconds(Build::SANDBOX, patternCalls, config.repeats);
  double patternNative = bestPatternSeconds(Build::NATIVE, patternCalls, config.repeats);
  std::printf("  %-24s %7.0f µs %8.0f µs\n", "generatePattern(32 bars)", 1e6 * patternSandbox / patternCalls,
              1e6 * patternNative / patternCalls);

  std::printf("\nGoals:\n");
  bool met = goal("stress, sandbox (× real time)", 1 / stress.all.sandbox, STRESS_GOAL, true);
  met = goal("typical, sandbox (× real time)", 1 / typical.all.sandbox, TYPICAL_GOAL, true) && met;
  met = goal("idle, sandbox (× real time)", 1 / idle.sandbox, IDLE_GOAL, true) && met;
  for (const Row* row : std::vector<const Row*>{&idle, &kick, &stress.all, &tail, &rhythm, &typical.all}) {
    std::string name = row->name.substr(0, row->name.find(" ("));
    met = goal(name + ", sandbox/native cost", row->sandbox / row->native, RATIO_GOAL, false) && met;
  }
  met = goal("rhythm player's extra cost, sandbox (%)", 100 * (rhythm.sandbox / rhythmNotes.sandbox - 1),
             RHYTHM_GOAL, false) &&
        met;
  return config.check && !met ? 1 : 0;
}
