// plugin_bench: what the plug-in shell costs on top of the engine. The stress
// and the typical cases of the engine benchmark (bench/scenarios.cpp) are
// rendered by the sandboxed engine alone and by the built plug-in through our
// host harness (VST3 and CLAP, host blocks of 128 and 512 frames, the hits and
// the rhythm key as MIDI note-ons, the settings as host values); then the time
// to load an instance and the memory each one takes.
// A program, not a test: nothing here is asserted by the test suite.
//
//   plugin_bench [--seconds S] [--repeats N]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host_form.hpp"
#include "kelo_constants.h"
#include "plugin_host.h"
#include "scenarios.h"

namespace {

using kelo::bench::Scenario;
using kelo::hosts::PluginHost;

constexpr int HOST_SIDE = kelo::HOST_SIDE_COUNT;

double cpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

std::unique_ptr<PluginHost> openFormat(const std::string& format, int block) {
  return format == "VST3" ? kelo::hosts::openVst3(KELO_VST3_BUNDLE, kelo::bench::SAMPLE_RATE, block)
                          : kelo::hosts::openClap(KELO_CLAP_FILE, kelo::bench::SAMPLE_RATE, block);
}

// CPU seconds of the process calls that render the scenario (set-up excluded).
double pluginCpuSeconds(const std::string& format, const Scenario& s, int block) {
  auto host = openFormat(format, block);
  for (const auto& setting : s.settings) {
    host->setValue(HOST_SIDE + setting.index, kelo::hostForm(setting.index, setting.value));
  }
  std::vector<float> left(block), right(block);
  host->process(block, {}, nullptr, left.data(), right.data());  // applies the settings

  std::vector<kelo::hosts::MidiMessage> midi;
  size_t next = 0;
  volatile float sink = 0;
  const double start = cpuSeconds();
  for (int64_t frame = 0; frame < s.frames; frame += block) {
    const int frames = static_cast<int>(std::min<int64_t>(block, s.frames - frame));
    midi.clear();
    for (; next < s.hits.size() && s.hits[next].frame < frame + frames; ++next) {
      const int velocity = std::clamp(static_cast<int>(std::lround(s.hits[next].velocity * 127)), 1, 127);
      midi.push_back(kelo::hosts::midi(static_cast<uint32_t>(s.hits[next].frame - frame), 0x90,
                                       static_cast<uint8_t>(s.hits[next].note), static_cast<uint8_t>(velocity)));
    }
    host->process(frames, midi, nullptr, left.data(), right.data());
    sink = sink + left[0];
  }
  return cpuSeconds() - start;
}

template <typename Measure>
double best(int repeats, Measure measure) {
  double result = 1e30;
  for (int i = 0; i < repeats; ++i) result = std::min(result, measure());
  return result;
}

// Proportional set size of the process in kB.
long pssKb() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 16, '\n');
  }
  return 0;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20.0;
  int repeats = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--repeats") == 0) repeats = std::atoi(argv[i + 1]);
  }

  // 1. Instantiation: the first instance loads the module; later ones only create.
  for (const std::string format : {"VST3", "CLAP"}) {
    auto start = std::chrono::steady_clock::now();
    auto first = openFormat(format, 512);
    const double firstMs = millisecondsSince(start);
    constexpr int INSTANCES = 16;
    std::vector<std::unique_ptr<PluginHost>> hosts;
    std::vector<float> left(512), right(512);
    const long before = pssKb();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < INSTANCES; ++i) hosts.push_back(openFormat(format, 512));
    const double eachMs = millisecondsSince(start) / INSTANCES;
    // Every instance plays every pad once, so its voices and buffers are in use.
    for (auto& host : hosts) {
      std::vector<kelo::hosts::MidiMessage> notes;
      for (int note : kelo::SLOT_NOTES) notes.push_back(kelo::hosts::midi(0, 0x90, note, 127));
      for (int block = 0; block < 20; ++block) host->process(512, block == 0 ? notes : decltype(notes){}, nullptr,
                                                             left.data(), right.data());
    }
    const long after = pssKb();
    std::printf("%-4s instantiation: first (module load) %6.1f ms, each further instance %5.2f ms; "
                "memory per instance %.2f MB (PSS over %d instances)\n",
                format.c_str(), firstMs, eachMs, (after - before) / 1024.0 / INSTANCES, INSTANCES);
  }

  // 2. Process cost: each case (the typical one is its programs in turn, each
  // from a fresh instance) by the engine alone and through each format.
  struct Case {
    const char* name;
    std::vector<Scenario> parts;
  };
  std::vector<Case> cases = {{"stress", {kelo::bench::stressScenario(seconds, kelo::bench::Stages::ALL)}},
                             {"typical (the programs of bench's typical case in turn)", {}}};
  for (const char* program : kelo::bench::TYPICAL_PROGRAMS) {
    cases[1].parts.push_back(kelo::bench::programRhythmScenario(seconds, program, kelo::bench::Stages::ALL));
  }
  for (const Case& c : cases) {
    const double audio = seconds * c.parts.size();
    double engine = 0;
    for (const Scenario& part : c.parts) {
      engine += best(repeats, [&] { return kelo::bench::measureCpuSeconds(kelo::bench::Build::SANDBOX, part); });
    }
    std::printf("\n%s, %.0f s of audio, best of %d\n", c.name, audio, repeats);
    std::printf("  engine alone (128-frame calls)     %7.3f s CPU  %6.1fx real time\n", engine, audio / engine);
    for (const std::string format : {"VST3", "CLAP"}) {
      for (int block : {128, 512}) {
        double plugin = 0;
        for (const Scenario& part : c.parts) {
          plugin += best(repeats, [&] { return pluginCpuSeconds(format, part, block); });
        }
        std::printf("  %-4s plug-in, %3d-frame blocks      %7.3f s CPU  %6.1fx real time  %+5.1f %% over the engine\n",
                    format.c_str(), block, plugin, audio / plugin, (plugin / engine - 1.0) * 100.0);
      }
    }
  }
  return 0;
}
