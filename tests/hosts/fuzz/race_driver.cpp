// The race benchmark's driver: tests/hosts/fuzz/race builds it with the plug-in
// under ThreadSanitizer. A benchmark, not a test: `make test` never builds it.
//
// One instance, two threads, as a host runs a plug-in: the audio thread calls
// process() block after block (notes, automation, a playing transport), while the
// host thread saves and loads states (pad recordings, "note" and "once"),
// changes programs and (VST3) sets and reads parameter values through the edit
// controller. What ThreadSanitizer sees is the result; the driver only prints
// what it did.
//
//   kelo_race_driver --format VST3|CLAP [--seconds N] [--seed S] [--plugins DIR]
//
// --plugins DIR takes Kelo.vst3 and Kelo.clap from DIR instead of this build's.
//
// Both formats go through the host harness: process (with its automation) on
// one thread, the state, program and editor calls on the other; the two share
// no harness data.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kelo_descriptors.h"
#include "plugin_host.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rng = std::mt19937_64;

constexpr double RATE = 48000.0;
constexpr int BLOCK = 512;
constexpr int PROGRAMS = 73;

int between(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
double uniform(Rng& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

// ---------------------------------------------------------------------------
// What the host thread loads: valid states, as a host restores a project or the
// editor sends notes and recordings.

using kelo::hosts::base64;

// The framework's state stream: texts ended by zeros, program, states, parameters, 0xFE.
Bytes stateStream(Rng& rng, bool program, bool states, bool parameters) {
  Bytes out;
  auto put = [&out](const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
  };
  if (program) {
    put("__dpf_program__");
    put(std::to_string(between(rng, 0, PROGRAMS - 1)));
  }
  if (states) {
    put("__dpf_state_begin__");
    put("note");
    put(std::to_string(between(rng, 36, 43)) + " " + std::to_string(uniform(rng, 0.0, 1.0)));
    put("once");
    put(std::to_string(between(rng, 0, 4)));
    for (int pad = 1; pad <= 8; ++pad) {
      if (between(rng, 0, 2) != 0) continue;
      std::string samples;
      for (int i = between(rng, 1, 4000); i > 0; --i) {
        const float x = static_cast<float>(uniform(rng, -1.0, 1.0));
        samples.append(reinterpret_cast<const char*>(&x), 4);
      }
      put("pad" + std::to_string(pad));
      put("s1|" + base64("rec") + "|" + base64(samples));
    }
    put("__dpf_state_end__");
  }
  if (parameters) {
    put("__dpf_parameters_begin__");
    put("pluginRhythm");
    put(std::to_string(between(rng, 0, 1)));
    put("pluginWritePattern");  // every change asks for a pattern file (a worker thread)
    put(std::to_string(between(rng, 0, 1)));
    for (int n = between(rng, 1, 20); n > 0; --n) {
      const kelo::ParamDescriptor& d = kelo::PARAM_DESCRIPTORS[between(rng, 0, kelo::PARAM_COUNT - 1)];
      put(d.key);
      put(d.kind == kelo::KIND_LIST ? std::to_string(between(rng, 0, d.count - 1))
                                    : std::to_string(uniform(rng, d.min, d.max)));
    }
    put("__dpf_parameters_end__");
  }
  out.push_back(0xFE);
  out.push_back(0);
  return out;
}

// The notes of one block: sometimes a few pads at random frames.
std::vector<std::pair<int, int>> blockNotes(Rng& rng) {  // (frame, note)
  std::vector<std::pair<int, int>> notes;
  if (between(rng, 0, 3) == 0) {
    for (int n = between(rng, 1, 4); n > 0; --n) notes.emplace_back(between(rng, 0, BLOCK - 1), between(rng, 36, 43));
    std::sort(notes.begin(), notes.end());
  }
  return notes;
}

// ---------------------------------------------------------------------------
// The two threads

struct Tally {
  std::atomic<long> blocks{0};
  long saves = 0, loads = 0, programs = 0, values = 0;
};

template <typename Process>
void audioThread(uint64_t seed, const std::atomic<bool>& stop, Tally& tally, Process&& process) {
  Rng rng(seed);
  std::vector<float> left(BLOCK), right(BLOCK);
  for (int64_t frame = 0; !stop.load(std::memory_order_relaxed); frame += BLOCK) {
    process(rng, blockNotes(rng), frame * 2.0 / RATE, frame, left.data(), right.data());
    tally.blocks.fetch_add(1, std::memory_order_relaxed);
  }
}

// The host thread's work until the time is up; state, program and (VST3) value calls.
template <typename Save, typename Load, typename Program, typename Value>
void hostThread(uint64_t seed, double seconds, Tally& tally, Save&& save, Load&& load, Program&& program,
                Value&& value) {
  Rng rng(seed);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    switch (between(rng, 0, 5)) {
      case 0: save(); ++tally.saves; break;
      case 1:
      case 2: load(stateStream(rng, between(rng, 0, 1) == 0, true, between(rng, 0, 1) == 0)); ++tally.loads; break;
      case 3: program(between(rng, 0, PROGRAMS - 1)); ++tally.programs; break;
      default: tally.values += value(rng); break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(between(rng, 0, 2000)));
  }
}

int run(const std::string& format, double seconds, uint64_t seed, const std::string& plugins) {
  using kelo::hosts::PluginHost;
  Tally tally;
  std::atomic<bool> stop{false};
  const bool vst3 = format == "VST3";
  std::unique_ptr<PluginHost> host = vst3 ? kelo::hosts::openVst3(plugins + "/Kelo.vst3", RATE, BLOCK)
                                          : kelo::hosts::openClap(plugins + "/Kelo.clap", RATE, BLOCK);
  std::vector<int> writable;  // the parameters a host may set
  for (int i = 0; i < host->parameterCount(); ++i)
    if (!host->parameter(i).readOnly) writable.push_back(i);
  auto anyWritable = [&](Rng& rng) { return writable[between(rng, 0, static_cast<int>(writable.size()) - 1)]; };

  std::thread audio([&] {
    audioThread(seed, stop, tally, [&](Rng& rng, const auto& notes, double quarters, int64_t frame, float* l, float* r) {
      // Automation now and then: a parameter change of the block, on this thread.
      if (between(rng, 0, 7) == 0) {
        const int index = anyWritable(rng);
        const kelo::hosts::ParameterInfo p = host->parameter(index);
        host->setValue(index, uniform(rng, p.min, p.max));
      }
      std::vector<kelo::hosts::MidiMessage> midi;
      for (const auto& [offset, note] : notes) midi.push_back(kelo::hosts::midi(offset, 0x90, note, 100));
      kelo::hosts::Transport transport;
      transport.playing = true;
      transport.quarters = quarters;
      transport.frame = frame;
      host->process(BLOCK, midi, &transport, l, r);
    });
  });
  hostThread(
      seed + 1, seconds, tally, [&] { host->saveState(); }, [&](const Bytes& s) { host->loadState(s); },
      [&](int p) {
        if (vst3) {
          host->loadProgram(p);  // through the program list's parameter, on this thread
          return;
        }
        // CLAP has no program list: a program arrives inside a state.
        const std::string text = "__dpf_program__" + std::string(1, '\0') + std::to_string(p);
        Bytes s(text.begin(), text.end());
        s.insert(s.end(), {0, 0xFE, 0});
        host->loadState(s);
      },
      [&](Rng& rng) {
        // A host's editor on its own thread: values set and read back (VST3 only).
        if (!vst3) return 0;
        const int n = between(rng, 1, 16);
        for (int i = 0; i < n; ++i) {
          const int index = anyWritable(rng);
          const kelo::hosts::ParameterInfo p = host->parameter(index);
          host->setValueFromEditor(index, uniform(rng, p.min, p.max));
          host->value(index);
        }
        return n;
      });
  stop.store(true);
  audio.join();
  std::printf("%s: %.0f s: %ld blocks on the audio thread; on the host thread %ld saves, %ld loads, %ld program "
              "changes, %ld values set and read\n",
              format.c_str(), seconds, tally.blocks.load(), tally.saves, tally.loads, tally.programs, tally.values);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string format, plugins = KELO_PLUGINS_DIR;
  double seconds = 20.0;
  uint64_t seed = 1;
  bool usage = argc % 2 == 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--format")
      format = argv[i + 1];
    else if (arg == "--seconds")
      seconds = std::atof(argv[i + 1]);
    else if (arg == "--seed")
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    else if (arg == "--plugins")
      plugins = argv[i + 1];
    else
      usage = true;
  }
  if (usage || (format != "VST3" && format != "CLAP")) {
    std::fprintf(stderr, "usage: kelo_race_driver --format VST3|CLAP [--seconds N] [--seed S] [--plugins DIR]\n");
    return 2;
  }
  try {
    return run(format, seconds, seed, plugins);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelo_race_driver: %s\n", e.what());
    return 2;
  }
}
