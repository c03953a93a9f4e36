// What the protocol tests share: opening the product or the probe build in
// either format, reading the probe's engine call log, composing state streams
// as hosts store them, and rendering blocks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin_host.h"

namespace kelo::hosts {

inline constexpr double RATE = 48000.0;
inline constexpr int BLOCK = 512;
inline constexpr int HOST_SIDE = 5;  // host index 5 + i is engine parameter i

enum class Build { PRODUCT, PROBE };

std::unique_ptr<PluginHost> open(const std::string& format, Build build = Build::PRODUCT,
                                 OnClose onClose = OnClose::KEEP_LOADED);

// The probe's engine calls since the last take, one per line.
std::vector<std::string> takeLog(PluginHost& host);
// Only the lines starting with one of the prefixes.
std::vector<std::string> linesStarting(const std::vector<std::string>& log, const std::vector<std::string>& prefixes);
void requestFault(PluginHost& host);
float padFrames(PluginHost& host, int pad);
// Writes value straight into the newest probe engine's parameter memory, past
// every check of the plug-in (as a fault elsewhere might).
void pokeEngineParameter(PluginHost& host, int index, float value);

// The framework's state stream: the program (if any), states, then parameters
// by symbol, each text followed by a zero byte, ending with 0xFE and a zero.
std::vector<uint8_t> stateStream(const std::vector<std::pair<std::string, std::string>>& states, int program = -1,
                                 const std::vector<std::pair<std::string, std::string>>& parameters = {});
// The value of `key` inside a saved state stream's states ("" and false when absent).
bool stateValue(const std::vector<uint8_t>& state, const std::string& key, std::string& value);

// The bytes of float32 samples, little-endian as the pad values carry them.
std::vector<uint8_t> floatBytes(const std::vector<float>& samples);
// A pad value (id|Base64 name|Base64 samples) holding sampleBytes.
std::string padValue(const std::vector<uint8_t>& sampleBytes);

struct Audio {
  std::vector<float> left, right;
  float peak() const;
};
Audio render(PluginHost& host, int frames, const std::vector<MidiMessage>& midi = {},
             const Transport* transport = nullptr);

// Index of the parameter named `name` (the plug-in's order), −1 if none.
int indexOf(PluginHost& host, const std::string& name);

// Parameterised over the two formats the harness hosts.
class EachFormat : public testing::TestWithParam<std::string> {};
std::string formatName(const testing::TestParamInfo<std::string>& info);

}  // namespace kelo::hosts
