// Streams a stereo 32-bit float WAV file: a header with placeholder sizes, the
// interleaved frames, then the sizes patched in on close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelo {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Takes over an open file (positioned at its start) and writes the header.
  bool start(std::FILE* file, int sampleRate);
  bool write(const float* left, const float* right, int frames);
  // Patches the sizes, flushes and closes. False if any step failed.
  bool close();

  int64_t frames() const { return frameCount; }

 private:
  std::FILE* file = nullptr;
  int64_t frameCount = 0;
  int rate = 0;
  bool ok = false;
};

// The whole of a stereo render (left and right of one length) as one file;
// false when the file cannot be written.
bool writeWavFile(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                  int sampleRate);

}  // namespace kelo
