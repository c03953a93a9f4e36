// The small helpers tests, benchmarks and tools share: MIDI messages and Base64.
#include "plugin_host.h"

namespace kelo::hosts {

std::vector<MidiMessage> noteOn(uint32_t frame, int note, int velocity, int channel) {
  return {midi(frame, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note), static_cast<uint8_t>(velocity))};
}

MidiMessage midi(uint32_t frame, uint8_t status, uint8_t d1, uint8_t d2) {
  MidiMessage m;
  m.frame = frame;
  m.size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
  m.bytes[0] = status;
  m.bytes[1] = d1;
  m.bytes[2] = d2;
  return m;
}

std::string base64(std::string_view bytes) {
  static const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? ALPHABET[group >> (18 - 6 * k) & 63] : '=';
  }
  return out;
}

std::string base64(const std::vector<uint8_t>& bytes) {
  return base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kelo::hosts
