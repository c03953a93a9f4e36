/*
 * Reads a scenario script into a list of commands and generates the test recordings for the pads.
 * parseScenario strips comments and splits each line into words, and parseLine checks them and
 * appends a Command; the first bad line stops the parse. Ranges are enforced here because
 * runScenario uses the commands without checking them again.
 */
#include "scenario.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "kelo_params_table.h"

namespace kelo::fidelity {
namespace {

// Has to stay equal to the constant of the same name in runScenario, which sizes its left and
// right buffers.
constexpr int BLOCK_FRAMES = 128;
constexpr int PAD_COUNT = 8;
constexpr int PAD_SAMPLE_FRAMES = 144000;

// Decimal text to float the way JavaScript's Math.fround(Number(text)) does:
// to the nearest double first, then to float.
bool parseNumber(const std::string& text, double& value) {
  // strtod consumes nothing from an empty text and leaves end at the terminator, which would pass
  // below as a valid 0.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // reject a good number.
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  // Trailing text such as "12x" fails at end, while "inf" and "nan" parse fully and are stopped by
  // isfinite.
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Goes through a double, so "1e3" and "128.0" count as integers. The range is tested before the
// cast because converting a double that does not fit is undefined.
bool parseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  double number = 0.0;
  if (!parseNumber(text, number) || number != std::floor(number)) return false;
  if (number < static_cast<double>(low) || number > static_cast<double>(high)) return false;
  value = static_cast<int64_t>(number);
  return true;
}

int paramIndex(const std::string& key) {
  for (int index = 0; index < PARAM_COUNT; ++index) {
    if (std::string_view(PARAM_KEYS[index]) == key) return index;
  }
  return -1;
}

// Expects at least one word. Each branch calls arguments first, and short-circuiting keeps the
// later words[at] reads within bounds.
bool parseLine(const std::vector<std::string>& words, bool first, Scenario& scenario,
               std::string& error) {
  const std::string& name = words[0];
  auto arguments = [&](size_t count) {
    if (words.size() == count + 1) return true;
    error = name + " takes " + std::to_string(count) + " argument(s)";
    return false;
  };
  auto number = [&](size_t at, float& out) {
    double value = 0.0;
    if (!parseNumber(words[at], value)) {
      error = "not a number: " + words[at];
      return false;
    }
    out = static_cast<float>(value);
    return true;
  };
  auto integer = [&](size_t at, int64_t low, int64_t high, int64_t& out) {
    if (parseInteger(words[at], low, high, out)) return true;
    error = "not an integer from " + std::to_string(low) + " to " + std::to_string(high) + ": " +
            words[at];
    return false;
  };

  Command command{};
  int64_t a = 0, b = 0;
  if (name == "rate") {
    if (!arguments(1) || !number(1, scenario.rate)) return false;
    // The rate is stored in the scenario instead of being queued, so this branch returns before
    // the push_back at the end.
    if (!first) {
      error = "rate must be the first command";
      return false;
    }
    return true;
  } else if (name == "set") {
    if (!arguments(2)) return false;
    command.kind = Command::SET;
    command.index = paramIndex(words[1]);
    if (command.index < 0) {
      error = "unknown parameter key: " + words[1];
      return false;
    }
    // words[2] has at least one character, since stream extraction yields no empty words.
    if (words[2][0] == '@') {
      // A modulation target: the target parameter's index + 1.
      const int target = paramIndex(words[2].substr(1));
      if (target < 0) {
        error = "unknown parameter key: " + words[2];
        return false;
      }
      command.value = static_cast<float>(target + 1);
    } else if (!number(2, command.value)) {
      return false;
    }
  } else if (name == "note") {
    if (!arguments(2) || !integer(1, 0, 127, a) || !number(2, command.value)) return false;
    command.kind = Command::NOTE_ON;
    command.index = static_cast<int>(a);
  } else if (name == "off") {
    if (!arguments(1) || !integer(1, 0, 127, a)) return false;
    command.kind = Command::NOTE_OFF;
    command.index = static_cast<int>(a);
  } else if (name == "tempo" || name == "modwheel" || name == "aftertouch") {
    if (!arguments(1) || !number(1, command.value)) return false;
    command.kind = name == "tempo"      ? Command::TEMPO
                   : name == "modwheel" ? Command::MOD_WHEEL
                                        : Command::AFTERTOUCH;
  } else if (name == "sample") {
    int64_t seed = 0;
    // The frame limit bounds what fillPadSample writes into the pad block; 0 frames is allowed and
    // writes only the count.
    if (!arguments(3) || !integer(1, 1, PAD_COUNT, a) || !integer(2, 0, PAD_SAMPLE_FRAMES, b) ||
        !integer(3, 0, UINT32_MAX, seed)) {
      return false;
    }
    command.kind = Command::SAMPLE;
    // Scripts number pads from 1, the engine from 0: pad 8 becomes index 7.
    command.index = static_cast<int>(a) - 1;
    command.frames = static_cast<int>(b);
    command.seed = static_cast<uint32_t>(seed);
  } else if (name == "render") {
    // A piece of 0 would keep runScenario's render loop from advancing, and one above 128 would
    // overrun its buffers.
    if (!arguments(2) || !integer(1, 0, 1 << 26, a) || !integer(2, 1, BLOCK_FRAMES, b)) {
      return false;
    }
    command.kind = Command::RENDER;
    command.frames = static_cast<int>(a);
    command.piece = static_cast<int>(b);
  } else if (name == "pattern") {
    if (!arguments(2) || !integer(1, 0, 64, a) || !integer(2, 0, 7, b)) return false;
    command.kind = Command::PATTERN;
    // PATTERN borrows existing fields: frames carries the bars and index the variation.
    command.frames = static_cast<int>(a);
    command.index = static_cast<int>(b);
  } else {
    error = "unknown command: " + name;
    return false;
  }
  scenario.commands.push_back(command);
  return true;
}

}  // namespace

// Summed in 64 bits because 32 renders of the largest size, 2^26 frames, already reach 2^31.
// Pattern output is not counted, so runScenario's reserve may be exceeded and the vector then
// grows.
int64_t Scenario::totalFrames() const {
  int64_t total = 0;
  for (const Command& command : commands) {
    if (command.kind == Command::RENDER) total += command.frames;
  }
  return total;
}

bool parseScenario(std::istream& input, Scenario& scenario, std::string& error) {
  // Drops anything from an earlier parse. After a failure the commands before the bad line remain,
  // so callers must heed the result.
  scenario = Scenario{};
  std::string line;
  bool first = true;
  // Skipped lines are counted too, so the number in an error matches the script.
  for (int number = 1; std::getline(input, line); ++number) {
    const size_t comment = line.find('#');
    if (comment != std::string::npos) line.resize(comment);
    std::istringstream words(line);
    std::vector<std::string> parts{std::istream_iterator<std::string>(words),
                                   std::istream_iterator<std::string>()};
    if (parts.empty()) continue;
    std::string what;
    if (!parseLine(parts, first, scenario, what)) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    }
    // Reached only after a parsed command, so blank and comment lines may precede "rate".
    first = false;
  }
  return true;
}

bool loadScenario(const std::string& path, Scenario& scenario, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  return parseScenario(file, scenario, error);
}

// The block needs room for frames + 1 floats. The same seed and length give the same samples.
void fillPadSample(float* block, int frames, uint32_t seed) {
  uint32_t state = seed;
  block[0] = static_cast<float>(frames);
  for (int i = 0; i < frames; ++i) {
    // Relies on unsigned arithmetic wrapping modulo 2^32.
    state = state * 1664525u + 1013904223u;
    const int64_t noise = static_cast<int64_t>(state >> 8) - 8388608;  // −2^23 … 2^23 − 1
    // Integer division steps the level down: 4 frames give 256, 192, 128 and 64, while beyond 256
    // frames the end reaches 0. With no frames the loop body never runs, so there is no division
    // by zero.
    const int64_t envelope = (static_cast<int64_t>(frames - i) * 256) / frames;  // 256 … 1
    // The product is at most 2^31 in size, so samples lie within −1 … 1. Only the cast to float
    // rounds; scaling by a power of two is exact.
    block[1 + i] = static_cast<float>(noise * envelope) * 0x1p-31f;
  }
}

const float* parameterDefaults() { return PARAM_DEFAULTS; }
int parameterCount() { return PARAM_COUNT; }

}  // namespace kelo::fidelity
