/*
 * Turns a pad's state text into bounded samples, so the audio thread only has to copy them.
 */
#include "pad_value.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base64.h"

namespace kelo {

std::vector<float> decodePadValue(std::string_view value) {
  const size_t first = value.find('|');
  const size_t second = first == std::string_view::npos ? first : value.find('|', first + 1);
  if (second == std::string_view::npos) return {0.0f};
  const std::string_view samples = value.substr(second + 1);

  const std::vector<uint8_t> bytes = decodeBase64(samples);
  const size_t frames = bytes.size() / 4;
  std::vector<float> buffer(frames + 1);
  buffer[0] = static_cast<float>(frames);
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* b = bytes.data() + 4 * i;
    // Shifts make the result independent of the machine's byte order: bytes 00 00 80 3F give 1.0.
    const uint32_t word = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    float sample;
    std::memcpy(&sample, &word, sizeof(float));
    // NaN needs its own test: fmax would return its other operand, turning the sample into -4.
    buffer[i + 1] = std::isnan(sample) ? 0.0f : std::fmin(std::fmax(sample, -PAD_SAMPLE_LIMIT), PAD_SAMPLE_LIMIT);
  }
  return buffer;
}

bool isPadValueText(std::string_view value) {
  for (char c : value) {
    // Where char is signed, a byte such as 0xC3 would compare as negative and pass without the
    // cast.
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

}  // namespace kelo
