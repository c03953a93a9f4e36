// Reads WAV files of 16-bit PCM or 32-bit float samples into floats.
#pragma once

#include <string>
#include <vector>

namespace kelo {

struct WavData {
  int formatTag = 0;  // 1 PCM, 3 float (after resolving the extensible form)
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  std::vector<float> samples;  // interleaved, nominally -1 … 1

  size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// Returns "" on success, otherwise one line saying what is wrong with the file.
std::string readWav(const std::string& path, WavData& wav);

// One channel: the file itself when mono, the average of the first two channels
// when stereo.
std::vector<float> mixToMono(const WavData& wav);

}  // namespace kelo
