// kelo-host: plays a factory program's rhythm through the built plug-in the way
// a host does (program change, "Rhythm" on "With transport", the transport
// rolling from bar 1), writes the audio as a WAV, and asks the plug-in for its
// MIDI pattern file ("Write MIDI Pattern"), which lands in
// <documents>/Kelo Patterns.
//
//   kelo-host --plugin build/plugins/Kelo.vst3 --program 11 --bars 4 --bpm 120
//             --out demo.wav --documents DIR
//   kelo-host --list-parameters build/plugins/Kelo.vst3
//             (one line per parameter: name|min|max|default|value, as the Ardour test prints them)
//   kelo-host --list-programs build/plugins/Kelo.vst3
//             (the program count; every parameter's value on a fresh instance; then per
//             program its name and every parameter's value once it is loaded)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plugin_host.h"
#include "wav_writer.h"

namespace {

constexpr double RATE = 48000.0;
constexpr int BLOCK = 512;
constexpr double TAIL_SECONDS = 1.5;

struct Options {
  std::string plugin, out, documents;
  int program = 0, bars = 4;
  double bpm = 120.0;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--plugin") o.plugin = value;
    else if (key == "--program") o.program = std::atoi(value.c_str());
    else if (key == "--bars") o.bars = std::atoi(value.c_str());
    else if (key == "--bpm") o.bpm = std::atof(value.c_str());
    else if (key == "--out") o.out = value;
    else if (key == "--documents") o.documents = value;
    else return false;
  }
  return argc % 2 == 1 && !o.plugin.empty() && !o.out.empty() && o.bars > 0 && o.bpm > 0;
}

// "Pattern Bars" position of a bar count (1, 2, 4, 8, 16, 32).
int barsPosition(int bars) {
  int position = 0;
  while (position < 5 && (1 << position) < bars) ++position;
  return position;
}

}  // namespace

int listParameters(const std::string& plugin) {
  auto host = kelo::hosts::openVst3(plugin, RATE, BLOCK);
  for (int i = 0; i < host->parameterCount(); ++i) {
    const kelo::hosts::ParameterInfo p = host->parameter(i);
    std::printf("%s|%.6g|%.6g|%.6g|%.6g\n", p.name.c_str(), p.min, p.max, p.defaultValue, host->value(i));
  }
  return 0;
}

void printValues(kelo::hosts::PluginHost& host) {
  for (int i = 0; i < host.parameterCount(); ++i) std::printf(i ? " %.9g" : "%.9g", host.value(i));
  std::printf("\n");
}

int listPrograms(const std::string& plugin) {
  auto host = kelo::hosts::openVst3(plugin, RATE, BLOCK);
  std::vector<float> left(BLOCK), right(BLOCK);
  const int count = host->programCount();
  std::printf("%d\n", count);
  printValues(*host);
  for (int p = 0; p < count; ++p) {
    if (!host->loadProgram(p)) throw std::runtime_error("the plug-in refused a program");
    // A program's values are in place once a block has run, as in a host.
    host->process(BLOCK, {}, nullptr, left.data(), right.data());
    std::printf("%s\n", host->programName(p).c_str());
    printValues(*host);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--list-parameters") == 0) return listParameters(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--list-programs") == 0) {
    try {
      return listPrograms(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kelo-host: %s\n", e.what());
      return 1;
    }
  }
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: kelo-host --plugin KELO.vst3 --out FILE.wav [--program N] [--bars N] [--bpm BPM] "
                 "[--documents DIR]\n");
    return 2;
  }
  if (!o.documents.empty()) setenv("XDG_DOCUMENTS_DIR", std::filesystem::absolute(o.documents).c_str(), 1);

  try {
    auto host = kelo::hosts::openVst3(o.plugin, RATE, BLOCK);
    if (!host->loadProgram(o.program)) throw std::runtime_error("no such program");
    host->setValue(0, 1.0);  // "Rhythm": with transport
    host->setValue(2, barsPosition(o.bars));

    const double quartersPerSecond = o.bpm / 60.0;
    const int64_t rhythmFrames = std::llround(o.bars * 4 / quartersPerSecond * RATE);
    const int64_t total = rhythmFrames + std::llround(TAIL_SECONDS * RATE);
    std::vector<float> left(total), right(total);
    kelo::hosts::Transport transport;
    transport.bpm = o.bpm;
    bool requested = false;
    for (int64_t frame = 0; frame < total; frame += BLOCK) {
      const int frames = static_cast<int>(std::min<int64_t>(BLOCK, total - frame));
      // The transport plays the bars, then stops for the tail.
      transport.playing = frame < rhythmFrames;
      transport.frame = std::min(frame, rhythmFrames);
      transport.quarters = transport.frame / RATE * quartersPerSecond;
      if (!requested && !o.documents.empty() && frame > RATE) {
        host->setValue(3, 1.0);  // "Write MIDI Pattern"
        requested = true;
      }
      host->process(frames, {}, &transport, left.data() + frame, right.data() + frame);
    }

    double peak = 0.0, sum = 0.0;
    for (int64_t i = 0; i < total; ++i) {
      peak = std::max(peak, static_cast<double>(std::fabs(left[i])));
      sum += left[i] * left[i];
    }
    if (!kelo::writeWavFile(o.out, left, right, static_cast<int>(RATE)))
      throw std::runtime_error("cannot write " + o.out);
    std::printf("%s: program %d (%s), %d bars at %g bpm, peak %.3f, rms %.4f\n", o.out.c_str(), o.program,
                host->programName(o.program).c_str(), o.bars, o.bpm, peak, std::sqrt(sum / total));
    // The pattern file's worker is detached: give it a moment before the plug-in goes.
    if (requested) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelo-host: %s\n", e.what());
    return 1;
  }
  return 0;
}
