#include "wav_file.h"

#include <cstdint>
#include <cstdio>

namespace kelo::hosts {
namespace {

void put32(std::FILE* f, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
void put16(std::FILE* f, uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

}  // namespace

bool writeWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right, int rate) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t frames = static_cast<uint32_t>(left.size());
  const uint32_t dataBytes = frames * 2 * 4;
  std::fwrite("RIFF", 1, 4, f);
  put32(f, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(f, 16);
  put16(f, 3);  // IEEE float
  put16(f, 2);
  put32(f, static_cast<uint32_t>(rate));
  put32(f, static_cast<uint32_t>(rate) * 8);
  put16(f, 8);
  put16(f, 32);
  std::fwrite("data", 1, 4, f);
  put32(f, dataBytes);
  for (uint32_t i = 0; i < frames; ++i) {
    const float frame[2] = {left[i], right[i]};
    std::fwrite(frame, sizeof(float), 2, f);
  }
  return std::fclose(f) == 0;
}

}  // namespace kelo::hosts
