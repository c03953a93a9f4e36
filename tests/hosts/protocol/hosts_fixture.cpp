/*
 * Opens a build of the plug-in in the chosen format and gives tests their ways into it: probe
 * functions looked up by symbol name, state streams built and searched as bytes, and single blocks
 * rendered into fresh buffers. The probe helpers cast the looked-up address to a fixed signature,
 * so these casts must match the functions the probe exports. The parameterised suite is also
 * instantiated here, once for the tests of every source file linked with this one.
 */
#include "hosts_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace kelo::hosts {

std::unique_ptr<PluginHost> open(const std::string& format, Build build, OnClose onClose) {
  const bool probe = build == Build::PROBE;
  if (format == "VST3") return openVst3(probe ? KELO_PROBE_VST3_BUNDLE : KELO_VST3_BUNDLE, RATE, BLOCK, onClose);
  return openClap(probe ? KELO_PROBE_CLAP_FILE : KELO_CLAP_FILE, RATE, BLOCK, onClose);
}

std::vector<std::string> takeLog(PluginHost& host) {
  auto take = reinterpret_cast<size_t (*)(char*, size_t)>(host.symbol("kelo_probe_take_log"));
  if (take == nullptr) return {};
  // One MiB of room; the length is capped at 1048575, one below the buffer's size, whatever the
  // probe reports.
  std::string text(1 << 20, '\0');
  const size_t length = take(text.data(), text.size());
  text.resize(std::min(length, text.size() - 1));
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> linesStarting(const std::vector<std::string>& log, const std::vector<std::string>& prefixes) {
  std::vector<std::string> kept;
  for (const std::string& line : log) {
    for (const std::string& prefix : prefixes) {
      if (line.compare(0, prefix.size(), prefix) == 0) {
        kept.push_back(line);
        // A line matching several prefixes is kept once, and the log's order stays.
        break;
      }
    }
  }
  return kept;
}

void requestFault(PluginHost& host) {
  auto request = reinterpret_cast<void (*)()>(host.symbol("kelo_probe_request_fault"));
  // A failed assertion returns from this helper only; the calling test runs on.
  ASSERT_NE(request, nullptr);
  request();
}

float padFrames(PluginHost& host, int pad) {
  auto frames = reinterpret_cast<float (*)(int)>(host.symbol("kelo_probe_pad_frames"));
  // -1 tells a build without the symbol from an answer of the probe.
  return frames != nullptr ? frames(pad) : -1.0f;
}

void pokeEngineParameter(PluginHost& host, int index, float value) {
  auto poke = reinterpret_cast<void (*)(int, float)>(host.symbol("kelo_probe_poke_param"));
  ASSERT_NE(poke, nullptr);
  poke(index, value);
}

// Empty sections are left out with their markers, and a negative program writes none. With no
// states, program 3 and no parameters, the stream is "__dpf_program__", 0, "3", 0, 0xFE, 0.
std::vector<uint8_t> stateStream(const std::vector<std::pair<std::string, std::string>>& states, int program,
                                 const std::vector<std::pair<std::string, std::string>>& parameters) {
  std::vector<uint8_t> out;
  auto put = [&out](const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
  };
  if (program >= 0) {
    put("__dpf_program__");
    put(std::to_string(program));
  }
  if (!states.empty()) {
    put("__dpf_state_begin__");
    for (const auto& [key, value] : states) {
      put(key);
      put(value);
    }
    put("__dpf_state_end__");
  }
  if (!parameters.empty()) {
    put("__dpf_parameters_begin__");
    for (const auto& [symbol, value] : parameters) {
      put(symbol);
      put(value);
    }
    put("__dpf_parameters_end__");
  }
  out.push_back(0xFE);
  out.push_back(0);
  return out;
}

bool stateValue(const std::vector<uint8_t>& state, const std::string& key, std::string& value) {
  std::vector<std::string> texts;
  std::string current;
  for (uint8_t byte : state) {
    // 0xFE never occurs in UTF-8 text, so it can only be the end mark here.
    if (byte == 0xFE) break;
    if (byte == 0) {
      texts.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(byte);
    }
  }
  const auto begin = std::find(texts.begin(), texts.end(), "__dpf_state_begin__");
  const auto end = std::find(texts.begin(), texts.end(), "__dpf_state_end__");
  if (begin == texts.end() || end == texts.end()) return false;
  // Steps over key and value together, so a value that happens to equal the key is not taken for
  // it; the second condition stops at a key without a value.
  for (auto it = begin + 1; it != end && it + 1 != end; it += 2) {
    if (*it == key) {
      value = *(it + 1);
      return true;
    }
  }
  value.clear();
  return false;
}

std::vector<uint8_t> floatBytes(const std::vector<float>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 4);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

std::string padValue(const std::vector<uint8_t>& sampleBytes) {
  return "s1|" + base64({'k', 'i', 'c', 'k'}) + "|" + base64(sampleBytes);
}

float Audio::peak() const {
  float p = 0.0f;
  for (float x : left) p = std::max(p, std::fabs(x));
  for (float x : right) p = std::max(p, std::fabs(x));
  return p;
}

Audio render(PluginHost& host, int frames, const std::vector<MidiMessage>& midi, const Transport* transport) {
  Audio audio;
  audio.left.assign(frames, 0.25f);  // anything but silence, so silence is the plug-in's
  audio.right.assign(frames, 0.25f);
  host.process(frames, midi, transport, audio.left.data(), audio.right.data());
  return audio;
}

int indexOf(PluginHost& host, const std::string& name) {
  // Names are compared exactly, and the lowest index wins if two are alike.
  for (int i = 0; i < host.parameterCount(); ++i)
    if (host.parameter(i).name == name) return i;
  return -1;
}

std::string formatName(const testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Hosts, EachFormat, testing::Values("VST3", "CLAP"), formatName);

}  // namespace kelo::hosts
