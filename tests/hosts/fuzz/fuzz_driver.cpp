// The fuzzing benchmark's driver: tests/hosts/fuzz/run builds it with the plug-in
// under AddressSanitizer and UndefinedBehaviorSanitizer. A benchmark, not a test:
// `make test` never builds or runs it.
//
// For a fixed time it feeds one format of the built plug-in, through the host
// harness, random and mutated input: state streams of random keys, values,
// programs and stored parameter values; saved states cut short and with bytes
// changed; values through the host's parameter path, program changes and random
// MIDI. After each input it checks the instance:
//   - clean notes must give finite samples, and so must a clean state and a note
//     (which must also sound: a silent engine has stopped for good);
//   - what the instance saves must load into a fresh instance, which must save
//     the same bytes.
// Crashes are the sanitizers' reports and an abnormal exit. Prints the inputs
// tried and the counts; exits with 1 when anything was found.
//
//   kelo_fuzz_driver --format VST3|CLAP [--seconds N] [--seed S] [--inputs N] [--transport]
//                    [--plugins DIR]
//
// --inputs N stops after N inputs (to replay a finding: same seed, its number);
// --transport also sends random host time information (tempo, position, meter);
// --plugins DIR takes Kelo.vst3 and Kelo.clap from DIR instead of this build's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kelo_descriptors.h"
#include "plugin_host.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define KELO_HAS_DEATH_CALLBACK 1
#endif
#endif

namespace {

using kelo::hosts::MidiMessage;
using kelo::hosts::PluginHost;
using kelo::hosts::Transport;
using Bytes = std::vector<uint8_t>;
using Rng = std::mt19937_64;

constexpr double RATE = 48000.0;
constexpr int BLOCK = 512;
constexpr int HOST_SIDE = kelo::HOST_SIDE_COUNT;  // host index HOST_SIDE + i is engine parameter i
constexpr int PROGRAMS = 73;
constexpr int REOPEN_EVERY = 64;  // inputs per instance
constexpr int SHOWN = 8;          // findings printed per count

// ---------------------------------------------------------------------------
// Random material

int between(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
double uniform(Rng& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
bool chance(Rng& rng, double p) { return uniform(rng, 0.0, 1.0) < p; }
template <typename T, size_t N>
const T& pick(Rng& rng, const T (&items)[N]) {
  return items[between(rng, 0, static_cast<int>(N) - 1)];
}

// Bytes of any value (0x80 … 0xFF included); no zero unless asked, since a zero
// ends a text inside the state stream.
std::string randomBytes(Rng& rng, size_t count, bool zeros = false) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += static_cast<char>(between(rng, zeros ? 0 : 1, 255));
  return out;
}

using kelo::hosts::base64;

// Float bit patterns that poison arithmetic, and a few ordinary ones.
constexpr uint32_t SPECIAL_BITS[] = {
    0x7FC00000, 0xFFC00000, 0x7F800001, 0x7FFFFFFF,  // quiet, negative, signalling NaNs
    0x7F800000, 0xFF800000,                          // ±inf
    0x7F61B1E6, 0xFF61B1E6, 0x7F7FFFFF, 0xFF7FFFFF,  // ±3e38, ±largest
    0x00000001, 0x807FFFFF, 0x80000000,              // denormals, −0
    0x3F800000, 0x4E6E6B28};                         // 1, 1e9

std::string sampleBytes(Rng& rng, size_t frames) {
  std::string out;
  const int mix = between(rng, 0, 2);  // mostly special, random bits, or ordinary samples
  for (size_t i = 0; i < frames; ++i) {
    uint32_t bits;
    const double roll = uniform(rng, 0.0, 1.0);
    if (roll < (mix == 0 ? 0.6 : 0.05)) {
      bits = pick(rng, SPECIAL_BITS);
    } else if (roll < (mix == 1 ? 0.9 : 0.2)) {
      bits = static_cast<uint32_t>(rng());
    } else {
      const float sample = static_cast<float>(uniform(rng, -1.0, 1.0));
      std::memcpy(&bits, &sample, 4);
    }
    for (int k = 0; k < 4; ++k) out += static_cast<char>(bits >> (8 * k));  // little-endian
  }
  return out;
}

// Numbers as a stored value or a note's velocity may carry them, good and bad.
std::string numberText(Rng& rng) {
  static const char* const TEXTS[] = {"nan", "-nan", "NAN", "inf", "-inf", "infinity", "1e30", "-1e30", "3e38",
                                      "-3e38", "1e39", "1e-45", "-0", "0", "1", "0.5", "-1", "127", "2147483648",
                                      "0x1p3", "1e", "--1", "+", "", " ", "abc", "5 6", "\t7"};
  const int kind = between(rng, 0, 3);
  if (kind == 0) return pick(rng, TEXTS);
  if (kind == 1) return randomBytes(rng, between(rng, 1, 12));
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", kind == 2 ? uniform(rng, -2.0, 2.0) : uniform(rng, -1e6, 1e6));
  return text;
}

std::string noteValue(Rng& rng) {
  if (chance(rng, 0.1)) return randomBytes(rng, between(rng, 0, 16));
  static const char* const NOTES[] = {"-1", "0", "36", "38", "43", "60", "127", "128", "1000", "-2147483648",
                                      "99999999999", "+40", "x"};
  static const char* const GAPS[] = {" ", "\t", "  ", "", "\n"};
  const std::string note = chance(rng, 0.5) ? std::to_string(between(rng, 30, 80)) : pick(rng, NOTES);
  return note + pick(rng, GAPS) + numberText(rng);
}

std::string onceValue(Rng& rng) {
  static const char* const BARS[] = {"0", "1", "4", "-1", "2147483647", "-2147483648", "99999999999",
                                     "-99999999999", "3.5", " 2"};
  return chance(rng, 0.6) ? pick(rng, BARS) : numberText(rng);
}

// A pad value (id|Base64 name|Base64 samples), often garbled on top.
std::string padValue(Rng& rng) {
  // Long recordings are rare: the framework reads a state value in pieces of 511
  // bytes, and under AddressSanitizer (whose realloc always moves) each piece
  // copies the whole value so far: a value of a megabyte takes seconds.
  static const int FRAMES[] = {0, 1, 2, 3, 17, 128, 1000, 4800};
  static const int LONG_FRAMES[] = {48000, 150000};  // one second; past the store's 144000
  const double roll = uniform(rng, 0.0, 1.0);
  const size_t frames = roll < 0.88 ? between(rng, 0, 64) : roll < 0.995 ? pick(rng, FRAMES) : pick(rng, LONG_FRAMES);
  std::string value = (chance(rng, 0.8) ? std::string("s1") : randomBytes(rng, between(rng, 0, 4))) + "|" +
                      base64(chance(rng, 0.8) ? std::string("kick") : randomBytes(rng, between(rng, 0, 8))) + "|" +
                      base64(sampleBytes(rng, frames));
  for (int n = chance(rng, 0.5) ? between(rng, 1, 3) : 0; n > 0; --n) {
    const size_t at = value.empty() ? 0 : between(rng, 0, static_cast<int>(value.size()));
    switch (between(rng, 0, 5)) {
      case 0: value.resize(at); break;                                          // cut short
      case 1: value.insert(at, randomBytes(rng, between(rng, 1, 6))); break;    // stray bytes
      case 2: value.insert(at, std::string(1, static_cast<char>(between(rng, 0x80, 0xFF)))); break;
      case 3: value.insert(at, "|"); break;
      case 4: value.insert(at, chance(rng, 0.5) ? "=" : " \n"); break;
      default:
        if (at < value.size()) value[at] = static_cast<char>(between(rng, 1, 255));
        break;
    }
  }
  return value;
}

std::string stateKey(Rng& rng) {
  static const char* const KEYS[] = {"note", "once", "pad1", "pad2", "pad3", "pad4", "pad5", "pad6", "pad7", "pad8"};
  static const char* const ODD[] = {"pad0", "pad9", "pad10", "pad01", "pad1x", "pad-1", "", "Note", "__dpf_program__"};
  if (chance(rng, 0.9)) return pick(rng, KEYS);
  return chance(rng, 0.7) ? pick(rng, ODD) : randomBytes(rng, between(rng, 1, 8));
}

std::string stateValueFor(Rng& rng, const std::string& key) {
  if (key == "note") return noteValue(rng);
  if (key == "once") return onceValue(rng);
  if (key.compare(0, 3, "pad") == 0) return padValue(rng);
  return randomBytes(rng, between(rng, 0, 16));
}

// A stored parameter: mostly an engine parameter's symbol with a value in or
// around its range, or a bad number.
std::pair<std::string, std::string> storedParameter(Rng& rng) {
  const int index = between(rng, -HOST_SIDE, kelo::PARAM_COUNT - 1 + 2);
  std::string symbol;
  double lo = 0.0, hi = 1.0;
  if (index < 0) {
    symbol = kelo::HOST_SIDE_PARAMS[index + HOST_SIDE].symbol;
    hi = 7.0;
  } else if (index < kelo::PARAM_COUNT) {
    const kelo::ParamDescriptor& d = kelo::PARAM_DESCRIPTORS[index];
    symbol = d.key;
    lo = d.kind == kelo::KIND_LIST ? 0.0 : d.min;
    hi = d.kind == kelo::KIND_LIST ? d.count - 1 : d.max;
  } else {
    symbol = chance(rng, 0.5) ? randomBytes(rng, between(rng, 1, 10)) : "";
  }
  if (chance(rng, 0.5)) return {symbol, numberText(rng)};
  const double span = hi - lo;
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", uniform(rng, lo - 0.5 * span, hi + 0.5 * span));
  return {symbol, text};
}

// ---------------------------------------------------------------------------
// State streams

// The framework's state stream: each text followed by a zero, the program first,
// then the states, then the parameters by symbol, ending with 0xFE and a zero.
// The program is text here so that it can be anything.
struct Stream {
  bool hasProgram = false;
  std::string program;
  std::vector<std::pair<std::string, std::string>> states, parameters;
  bool parametersFirst = false, terminated = true;

  Bytes bytes() const {
    Bytes out;
    auto put = [&out](const std::string& text) {
      out.insert(out.end(), text.begin(), text.end());
      out.push_back(0);
    };
    auto section = [&put](const char* begin, const char* end, const auto& pairs) {
      put(begin);
      for (const auto& [key, value] : pairs) {
        put(key);
        put(value);
      }
      put(end);
    };
    if (hasProgram) {
      put("__dpf_program__");
      put(program);
    }
    if (parametersFirst && !parameters.empty())
      section("__dpf_parameters_begin__", "__dpf_parameters_end__", parameters);
    if (!states.empty()) section("__dpf_state_begin__", "__dpf_state_end__", states);
    if (!parametersFirst && !parameters.empty())
      section("__dpf_parameters_begin__", "__dpf_parameters_end__", parameters);
    if (terminated) {
      out.push_back(0xFE);
      out.push_back(0);
    }
    return out;
  }
};

// The texts of a saved stream, up to its terminator.
std::vector<std::string> textsOf(const Bytes& state) {
  std::vector<std::string> texts(1);
  for (uint8_t byte : state) {
    if (byte == 0xFE) break;
    if (byte == 0)
      texts.emplace_back();
    else
      texts.back() += static_cast<char>(byte);
  }
  return texts;
}

// Where two saved states first differ, for the report.
std::string firstDifference(const Bytes& a, const Bytes& b) {
  const std::vector<std::string> x = textsOf(a), y = textsOf(b);
  for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const std::string p = i < x.size() ? x[i] : "<end>", q = i < y.size() ? y[i] : "<end>";
    if (p == q) continue;
    const std::string key = i > 0 && i - 1 < x.size() ? x[i - 1] : "";
    return "after '" + key.substr(0, 40) + "': '" + p.substr(0, 40) + "' became '" + q.substr(0, 40) + "'";
  }
  return a.size() != b.size() ? "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size())
                              : "bytes after the terminator";
}

std::string printable(const std::string& text, size_t limit = 24) {
  std::string out;
  for (unsigned char c : text.substr(0, limit)) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  return text.size() > limit ? out + "…(" + std::to_string(text.size()) + " bytes)" : out;
}

// ---------------------------------------------------------------------------
// The driver

struct Options {
  std::string format;
  double seconds = 60.0;
  uint64_t seed = 1;
  long inputs = -1;
  bool transport = false;
  std::string plugins = KELO_PLUGINS_DIR;
};

struct Counts {
  long inputs = 0;
  long nonFinite = 0;        // instances left non-finite
  long stillNonFinite = 0;   // … of which a clean state did not bring back
  long reloadFailures = 0;   // saved states that fail to reload
  long silenced = 0;         // a clean state and a note give silence
};

// One line the run script adds up over runs.
void printCounts(const char* format, const Counts& c) {
  std::printf("counts %s inputs=%ld nonfinite=%ld still=%ld reload=%ld silenced=%ld\n", format, c.inputs,
              c.nonFinite, c.stillNonFinite, c.reloadFailures, c.silenced);
  std::fflush(stdout);
}

// What a sanitizer's end of the run reports: the input, and the counts so far.
char currentInput[512] = "";
const char* currentFormat = "";
const Counts* currentCounts = nullptr;

#ifdef KELO_HAS_DEATH_CALLBACK
void onDeath() {
  std::printf("%s: the run ended during %s\n", currentFormat, currentInput);
  if (currentCounts) printCounts(currentFormat, *currentCounts);
}
#endif

class Fuzzer {
 public:
  explicit Fuzzer(const Options& o) : options(o), rng(o.seed) {}

  int run() {
    currentFormat = options.format.c_str();
    currentCounts = &counts;
    clean = open()->saveState();
    makeConfiguredStates();
    std::printf("%s: seed %llu, %s, %zu configured states (%zu bytes on average)\n", options.format.c_str(),
                static_cast<unsigned long long>(options.seed),
                options.inputs >= 0 ? (std::to_string(options.inputs) + " inputs").c_str()
                                    : (std::to_string(static_cast<int>(options.seconds)) + " s").c_str(),
                configured.size(), averageSize());
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::unique_ptr<PluginHost> host;
    long kinds[3] = {};
    while (options.inputs >= 0 ? counts.inputs < options.inputs : elapsed() < options.seconds) {
      if (!host || counts.inputs % REOPEN_EVERY == 0) host = open();
      const int kind = between(rng, 0, 2);
      ++kinds[kind];
      ++counts.inputs;
      announce("");
      const std::string what =
          kind == 0 ? composedState(*host) : kind == 1 ? mutatedState(*host) : hostValuesAndMidi(*host);
      announce(what + ", then the checks");
      if (!check(host, what)) host.reset();  // a faulty instance is not reused
    }
    std::snprintf(currentInput, sizeof currentInput, "the end of the run");

    std::printf("%s: %ld inputs tried in %.0f s (%ld composed states, %ld mutated saved states, %ld host values "
                "and MIDI)\n",
                options.format.c_str(), counts.inputs, elapsed(), kinds[0], kinds[1], kinds[2]);
    std::printf("%s: instances left non-finite: %ld (after a clean state too: %ld)\n", options.format.c_str(),
                counts.nonFinite, counts.stillNonFinite);
    std::printf("%s: saved states that fail to reload: %ld\n", options.format.c_str(), counts.reloadFailures);
    std::printf("%s: engines silenced (a clean state and a note stay silent): %ld\n", options.format.c_str(),
                counts.silenced);
    printCounts(currentFormat, counts);
    return counts.nonFinite + counts.reloadFailures + counts.silenced > 0 ? 1 : 0;
  }

 private:
  std::unique_ptr<PluginHost> open() {
    if (options.format == "VST3") return kelo::hosts::openVst3(options.plugins + "/Kelo.vst3", RATE, BLOCK);
    return kelo::hosts::openClap(options.plugins + "/Kelo.clap", RATE, BLOCK);
  }

  // Saved states of instances given a program, values and recordings that are
  // all valid: the material the mutations start from.
  void makeConfiguredStates() {
    for (int n = 0; n < 4; ++n) {
      Stream s;
      s.hasProgram = true;
      s.program = std::to_string(between(rng, 0, PROGRAMS - 1));
      for (int pad = 1; pad <= 8; ++pad) {
        if (!chance(rng, 0.4)) continue;
        std::string samples;
        for (int i = between(rng, 1, 2000); i > 0; --i) {
          const float x = static_cast<float>(uniform(rng, -1.0, 1.0));
          samples.append(reinterpret_cast<const char*>(&x), 4);
        }
        s.states.push_back({"pad" + std::to_string(pad), "s1|" + base64("rec") + "|" + base64(samples)});
      }
      for (int i = 0; i < kelo::PARAM_COUNT; ++i) {
        if (!chance(rng, 0.3)) continue;
        const kelo::ParamDescriptor& d = kelo::PARAM_DESCRIPTORS[i];
        char text[64];
        if (d.kind == kelo::KIND_LIST)
          std::snprintf(text, sizeof text, "%d", between(rng, 0, d.count - 1));
        else
          std::snprintf(text, sizeof text, "%.9g", uniform(rng, d.min, d.max));
        s.parameters.push_back({d.key, text});
      }
      std::unique_ptr<PluginHost> host = open();
      host->loadState(s.bytes());
      render(*host, {{kelo::hosts::midi(0, 0x90, 36, 100)}});
      configured.push_back(host->saveState());
    }
  }

  size_t averageSize() const {
    size_t total = 0;
    for (const Bytes& b : configured) total += b.size();
    return configured.empty() ? 0 : total / configured.size();
  }

  // What the sanitizers' death report names: the input being applied or checked.
  void announce(const std::string& what) {
    std::snprintf(currentInput, sizeof currentInput, "input %ld of seed %llu: %s", counts.inputs,
                  static_cast<unsigned long long>(options.seed), what.c_str());
  }

  int chunk() { return chance(rng, 0.5) ? 0 : between(rng, 1, 700); }

  // A state stream of random keys, values, program and stored parameters.
  std::string composedState(PluginHost& host) {
    Stream s;
    std::string what = "composed state:";
    if (chance(rng, 0.5)) {
      static const char* const PROGRAMS_TEXT[] = {"73", "100", "-1", "2147483647", "99999999999", "abc", "", " 5"};
      s.hasProgram = true;
      s.program = chance(rng, 0.6) ? std::to_string(between(rng, 0, PROGRAMS - 1)) : pick(rng, PROGRAMS_TEXT);
      what += " program '" + printable(s.program) + "'";
    }
    for (int n = between(rng, 0, 6); n > 0; --n) {
      const std::string key = stateKey(rng);
      s.states.push_back({key, stateValueFor(rng, key)});
      what += " " + printable(key, 12) + "='" + printable(s.states.back().second) + "'";
    }
    for (int n = between(rng, 0, 12); n > 0; --n) {
      s.parameters.push_back(storedParameter(rng));
      what += " " + printable(s.parameters.back().first, 16) + "=" + printable(s.parameters.back().second, 12);
    }
    s.parametersFirst = chance(rng, 0.05);
    s.terminated = chance(rng, 0.95);
    const int size = chunk();
    what += std::string(s.parametersFirst ? " (parameters first)" : "") + (s.terminated ? "" : " (no terminator)") +
            " chunk " + std::to_string(size);
    announce(what);
    host.loadState(s.bytes(), size);
    return what;
  }

  // A configured instance's saved state, cut short and with bytes changed.
  std::string mutatedState(PluginHost& host) {
    const int source = between(rng, 0, static_cast<int>(configured.size()) - 1);
    Bytes state = configured[source];
    std::string what = "saved state " + std::to_string(source) + " of " + std::to_string(state.size()) + " bytes:";
    const int mode = between(rng, 0, 9);  // 0–2 cut, 3–7 bytes changed, 8–9 both
    if (mode >= 3) {
      for (int n = between(rng, 1, 16); n > 0; --n) {
        const size_t at = between(rng, 0, static_cast<int>(state.size()) - 1);
        state[at] = static_cast<uint8_t>(chance(rng, 0.3) ? pick(rng, {0x00, 0x7F, 0x80, 0xFE, 0xFF}) : rng());
        what += " [" + std::to_string(at) + "]=" + std::to_string(state[at]);
      }
    }
    if (mode <= 2 || mode >= 8) {
      state.resize(between(rng, 0, static_cast<int>(state.size()) - 1));
      what += " cut at " + std::to_string(state.size());
    }
    const int size = chunk();
    what += " chunk " + std::to_string(size);
    announce(what);
    host.loadState(state, size);
    return what;
  }

  // Plain values through the host's parameter path, program changes, random MIDI
  // and (with --transport) random time information.
  std::string hostValuesAndMidi(PluginHost& host) {
    std::string what = "host values:";
    for (int n = between(rng, 1, 12); n > 0; --n) {
      const int index = between(rng, 0, host.parameterCount() - 1);
      const kelo::hosts::ParameterInfo p = host.parameter(index);
      static const double BAD[] = {std::numeric_limits<double>::quiet_NaN(),
                                   -std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   1e30, -1e30, 3.5e38, -3.5e38, std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::denorm_min()};
      const double span = p.max - p.min;
      const double value = chance(rng, 0.4) ? pick(rng, BAD) : uniform(rng, p.min - 0.2 * span, p.max + 0.2 * span);
      char text[96];
      std::snprintf(text, sizeof text, " #%d=%.6g", index, value);
      what += text;
      announce(what);
      host.setValue(index, value);
    }
    if (host.programCount() > 0 && chance(rng, 0.2)) {
      const int program = between(rng, -3, PROGRAMS + 5);
      what += " program " + std::to_string(program);
      announce(what);
      host.loadProgram(program);
    }
    Transport transport;
    const bool timed = options.transport && chance(rng, 0.5);
    if (timed) {
      // Within what the harness can carry (it works out bars from the position and
      // the meter with integer casts): odd tempi, far and negative positions, odd meters.
      static const double ODD_BPM[] = {std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(), -1.0, 0.0, 1e-9, 1e30};
      static const double ODD_QUARTERS[] = {-1.0, -1e9, 1e9, 1e-300};
      transport.playing = chance(rng, 0.7);
      transport.bpm = chance(rng, 0.3) ? pick(rng, ODD_BPM) : uniform(rng, 1.0, 999.0);
      transport.quarters = chance(rng, 0.3) ? pick(rng, ODD_QUARTERS) : uniform(rng, 0.0, 1e4);
      transport.numerator = between(rng, 1, 32);
      transport.denominator = 1 << between(rng, 0, 5);
      transport.frame = chance(rng, 0.2) ? -between(rng, 1, 1 << 30) : between(rng, 0, 1 << 30);
      transport.musicalTime = chance(rng, 0.8);
      char text[160];
      std::snprintf(text, sizeof text, " transport %s bpm %g at %g quarters, %d/%d, frame %lld%s",
                    transport.playing ? "playing" : "stopped", transport.bpm, transport.quarters, transport.numerator,
                    transport.denominator, static_cast<long long>(transport.frame),
                    transport.musicalTime ? "" : " (no musical time)");
      what += text;
    }
    for (int blocks = between(rng, 1, 3); blocks > 0; --blocks) {
      std::vector<MidiMessage> midi;
      for (int n = between(rng, 0, 16); n > 0; --n) {
        MidiMessage m;
        m.frame = between(rng, 0, BLOCK - 1);
        m.size = static_cast<uint8_t>(between(rng, 1, 3));
        for (int k = 0; k < 3; ++k) m.bytes[k] = static_cast<uint8_t>(k < m.size ? between(rng, 0, 255) : 0);
        midi.push_back(m);
        char text[32];
        std::snprintf(text, sizeof text, " %02X%02X%02X@%u", m.bytes[0], m.bytes[1], m.bytes[2], m.frame);
        what += text;
      }
      std::stable_sort(midi.begin(), midi.end(), [](const MidiMessage& a, const MidiMessage& b) {
        return a.frame < b.frame;
      });
      announce(what);
      inputNonFinite += render(host, {midi}, timed ? &transport : nullptr);
    }
    return what.size() > 400 ? what.substr(0, 400) + "…" : what;
  }

  // Renders one block per entry of blocks; returns the non-finite samples and
  // adds the peak to *peak.
  static long render(PluginHost& host, const std::vector<std::vector<MidiMessage>>& blocks,
                     const Transport* transport = nullptr, float* peak = nullptr) {
    long bad = 0;
    std::vector<float> left(BLOCK), right(BLOCK);
    for (const auto& midi : blocks) {
      std::fill(left.begin(), left.end(), 0.25f);  // anything but silence, so silence is the plug-in's
      std::fill(right.begin(), right.end(), 0.25f);
      host.process(BLOCK, midi, transport, left.data(), right.data());
      for (int i = 0; i < BLOCK; ++i) {
        for (float x : {left[i], right[i]}) {
          if (!std::isfinite(x)) ++bad;
          if (peak && std::isfinite(x)) *peak = std::max(*peak, std::fabs(x));
        }
      }
    }
    return bad;
  }

  // Clean notes: the eight pads and one other key, at random frames, then silence.
  std::vector<std::vector<MidiMessage>> cleanNotes() {
    std::vector<MidiMessage> midi;
    for (int note = 36; note <= 43; ++note) {
      if (chance(rng, 0.6)) midi.push_back(kelo::hosts::midi(between(rng, 0, BLOCK - 1), 0x90, note, between(rng, 1, 127)));
    }
    midi.push_back(kelo::hosts::midi(between(rng, 0, BLOCK - 1), 0x90, between(rng, 0, 127), between(rng, 1, 127)));
    std::stable_sort(midi.begin(), midi.end(), [](const MidiMessage& a, const MidiMessage& b) {
      return a.frame < b.frame;
    });
    return {midi, {}, {}, {}};
  }

  void report(long& count, const char* what, const std::string& input, const std::string& detail = "") {
    if (++count <= SHOWN)
      std::printf("%s: input %ld: %s%s%s\n    input: %s\n", options.format.c_str(), counts.inputs, what,
                  detail.empty() ? "" : ": ", detail.c_str(), input.c_str());
    std::fflush(stdout);
  }

  // The checks after an input; false when the instance is not to be reused.
  bool check(std::unique_ptr<PluginHost>& host, const std::string& input) {
    bool healthy = true;
    const long duringInput = inputNonFinite;
    inputNonFinite = 0;
    const long afterInput = render(*host, cleanNotes());

    // What it saves loads into a fresh instance, which saves the same bytes and plays.
    const Bytes saved = host->saveState();
    std::unique_ptr<PluginHost> fresh = open();
    const bool loaded = fresh->loadState(saved);
    const Bytes again = fresh->saveState();
    if (!loaded || again != saved) {
      report(counts.reloadFailures, "saved state fails to reload", input,
             !loaded ? "the fresh instance refused it (" + std::to_string(saved.size()) + " bytes)"
                     : firstDifference(saved, again));
    }
    const long afterReload = render(*fresh, {{kelo::hosts::midi(0, 0x90, 36, 100)}, {}});

    // A clean state and a clean note: finite, and not silent.
    float peak = 0.0f;
    host->loadState(clean);
    const long afterClean = render(*host, {{kelo::hosts::midi(0, 0x90, 36, 100)}, {}}, nullptr, &peak);
    if (duringInput + afterInput + afterReload + afterClean > 0) {
      report(counts.nonFinite, "non-finite output", input,
             std::to_string(duringInput) + " samples during the input's blocks, " + std::to_string(afterInput) +
                 " after its clean notes, " + std::to_string(afterReload) + " in the reloaded instance, " +
                 std::to_string(afterClean) + " after a clean state");
      if (afterClean > 0) ++counts.stillNonFinite;
      healthy = false;
    }
    if (afterClean == 0 && peak == 0.0f) {
      report(counts.silenced, "silent after a clean state and a note", input);
      healthy = false;
    }
    return healthy;
  }

  Options options;
  Rng rng;
  Counts counts;
  Bytes clean;
  std::vector<Bytes> configured;
  long inputNonFinite = 0;  // samples of the input's own blocks
};

int usage() {
  std::fprintf(stderr,
               "usage: kelo_fuzz_driver --format VST3|CLAP [--seconds N] [--seed S] [--inputs N] [--transport] "
               "[--plugins DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--format" && hasValue)
      options.format = argv[++i];
    else if (arg == "--seconds" && hasValue)
      options.seconds = std::atof(argv[++i]);
    else if (arg == "--seed" && hasValue)
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    else if (arg == "--inputs" && hasValue)
      options.inputs = std::atol(argv[++i]);
    else if (arg == "--transport")
      options.transport = true;
    else if (arg == "--plugins" && hasValue)
      options.plugins = argv[++i];
    else
      return usage();
  }
  if (options.format != "VST3" && options.format != "CLAP") return usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
#ifdef KELO_HAS_DEATH_CALLBACK
  __sanitizer_set_death_callback(onDeath);
#endif
  try {
    return Fuzzer(options).run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelo_fuzz_driver: %s\n", e.what());
    return 2;
  }
}
