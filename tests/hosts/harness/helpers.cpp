// The small helpers tests, benchmarks and tools share: MIDI messages and Base64.
#include "plugin_host.h"

#include "base64.h"

namespace kelo::hosts {

std::vector<MidiMessage> noteOn(uint32_t frame, int note, int velocity, int channel) {
  // The channel fills the status byte's low four bits, so it must be 0 to 15: channel 2 gives
  // 0x92.
  return {midi(frame, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note), static_cast<uint8_t>(velocity))};
}

MidiMessage midi(uint32_t frame, uint8_t status, uint8_t d1, uint8_t d2) {
  MidiMessage m;
  m.frame = frame;
  // Program change and channel pressure carry one data byte: 0xC5 masks to 0xC0, so size is 2 and
  // d2 does not count.
  m.size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
  m.bytes[0] = status;
  m.bytes[1] = d1;
  m.bytes[2] = d2;
  return m;
}

std::string base64(std::string_view bytes) { return encodeBase64(bytes); }

std::string base64(const std::vector<uint8_t>& bytes) { return encodeBase64(bytes); }

}  // namespace kelo::hosts
