#include "pad_value.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kelo {
namespace {

// The 6-bit value of a Base64 character, or -1 for any other character ("=" included).
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::vector<float> decodePadValue(std::string_view value) {
  const size_t first = value.find('|');
  const size_t second = first == std::string_view::npos ? first : value.find('|', first + 1);
  if (second == std::string_view::npos) return {0.0f};
  const std::string_view samples = value.substr(second + 1);

  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() / 4 * 3 + 3);
  uint32_t bits = 0;
  int count = 0;
  for (char c : samples) {
    const int v = sextet(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      bytes.push_back(static_cast<uint8_t>(bits >> 16));
      bytes.push_back(static_cast<uint8_t>(bits >> 8));
      bytes.push_back(static_cast<uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // A last group of two or three characters still carries one or two bytes.
  if (count == 2) bytes.push_back(static_cast<uint8_t>(bits >> 4));
  if (count == 3) {
    bytes.push_back(static_cast<uint8_t>(bits >> 10));
    bytes.push_back(static_cast<uint8_t>(bits >> 2));
  }

  const size_t frames = bytes.size() / 4;
  std::vector<float> buffer(frames + 1);
  buffer[0] = static_cast<float>(frames);
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* b = bytes.data() + 4 * i;
    const uint32_t word = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    float sample;
    std::memcpy(&sample, &word, sizeof(float));
    buffer[i + 1] = std::isnan(sample) ? 0.0f : std::fmin(std::fmax(sample, -PAD_SAMPLE_LIMIT), PAD_SAMPLE_LIMIT);
  }
  return buffer;
}

bool isPadValueText(std::string_view value) {
  for (char c : value) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

}  // namespace kelo
