/*
 * Rejects channels of unequal length, then hands both to a WavWriter in a single write.
 */
#include "wav_file.h"

#include <cstdio>

#include "wav_writer.h"

namespace kelo::hosts {

// The same stereo float WAV files kelo-render writes.
bool writeWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right, int rate) {
  if (left.size() != right.size()) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  render::WavWriter writer;
  bool ok = writer.start(file, rate) &&
            writer.write(left.data(), right.data(), static_cast<int>(left.size()));
  // close() stands first so that it runs even when start or write failed.
  return writer.close() && ok;
}

}  // namespace kelo::hosts
