/*
 * Loads a WAV file as mono samples for a pad, refusing more than two channels or another rate, and
 * lays such samples out in an engine block behind their count.
 */
#include "pad_sample.h"

#include <algorithm>

#include "wav_reader.h"

namespace kelo::render {

std::string loadPadSample(const std::string& path, std::vector<float>& mono) {
  WavData wav;
  std::string error = readWav(path, wav);
  if (!error.empty()) return error;
  if (wav.channels > 2)
    return path + " has " + std::to_string(wav.channels) + " channels, not 1 or 2";
  // The engine plays pad samples at 48 kHz; converting other rates is not this tool's job.
  if (wav.sampleRate != PAD_SAMPLE_RATE) {
    return path + " is at " + std::to_string(wav.sampleRate) + " Hz, pad samples must be 48000 Hz";
  }
  mono = mixToMono(wav);
  if (mono.size() > PAD_SAMPLE_FRAMES) mono.resize(PAD_SAMPLE_FRAMES);
  return "";
}

void fillPadBlock(float* block, int blockLength, const std::vector<float>& mono) {
  if (blockLength < 1) return;
  // One element is reserved for the count: a block of 4 floats offered 10 samples stores 3, then
  // the first three samples.
  size_t frames = std::min(mono.size(), static_cast<size_t>(blockLength - 1));
  block[0] = static_cast<float>(frames);
  std::copy_n(mono.begin(), frames, block + 1);
}

}  // namespace kelo::render
