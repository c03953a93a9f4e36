/*
 * Writes stereo float WAV data in a single pass, without knowing the length beforehand. The order
 * is start, any number of writes, then close, which rewrites the fixed-size header over the first
 * one with the real frame count. One failure flag links the steps: once it is down, later writes
 * are refused and close no longer patches the header, though it still closes the file.
 */
#include "wav_writer.h"

#include <bit>
#include <cstring>

namespace kelo {
namespace {

static_assert(std::endian::native == std::endian::little, "WAV samples are written as stored");

constexpr int CHANNELS = 2;
constexpr int BYTES_PER_FRAME = CHANNELS * 4;
constexpr uint16_t FORMAT_FLOAT = 3;
// RIFF header, "fmt " chunk of 18 bytes, "fact" chunk (required for non-PCM data),
// "data" chunk header.
constexpr int HEADER_BYTES = 12 + (8 + 18) + (8 + 4) + 8;
// Keeps header plus data within 32 bits, so neither size field in buildHeader can wrap.
constexpr int64_t MAX_DATA_BYTES = 0xFFFFFFFFll - HEADER_BYTES;

void put16(unsigned char*& p, uint16_t v) {
  *p++ = v & 0xFF;
  *p++ = v >> 8;
}
void put32(unsigned char*& p, uint32_t v) {
  for (int i = 0; i < 4; ++i) *p++ = (v >> (8 * i)) & 0xFF;
}
void putTag(unsigned char*& p, const char* tag) {
  std::memcpy(p, tag, 4);
  p += 4;
}

void buildHeader(unsigned char* header, int sampleRate, uint32_t frames) {
  uint32_t dataBytes = frames * BYTES_PER_FRAME;
  unsigned char* p = header;
  putTag(p, "RIFF");
  // The RIFF size leaves out its own tag and size field. For 100 frames the data is 800 bytes and
  // this field is 58 - 8 + 800 = 850.
  put32(p, HEADER_BYTES - 8 + dataBytes);
  putTag(p, "WAVE");
  putTag(p, "fmt ");
  put32(p, 18);
  put16(p, FORMAT_FLOAT);
  put16(p, CHANNELS);
  put32(p, sampleRate);
  put32(p, sampleRate * BYTES_PER_FRAME);
  put16(p, BYTES_PER_FRAME);
  put16(p, 32);
  put16(p, 0);  // no extension
  putTag(p, "fact");
  put32(p, 4);
  put32(p, frames);
  putTag(p, "data");
  put32(p, dataBytes);
}

}  // namespace

// Releases a file that close() was never called for; its header keeps the zero sizes from start().
WavWriter::~WavWriter() {
  if (file) std::fclose(file);
}

bool WavWriter::start(std::FILE* output, int sampleRate) {
  // Ownership passes here even if the header write then fails, so the caller must not close the
  // file itself.
  file = output;
  frameCount = 0;
  rate = sampleRate;
  unsigned char header[HEADER_BYTES];
  buildHeader(header, sampleRate, 0);
  ok = file && std::fwrite(header, 1, HEADER_BYTES, file) == HEADER_BYTES;
  return ok;
}

bool WavWriter::write(const float* left, const float* right, int frames) {
  if (!ok) return false;
  if ((frameCount + frames) * BYTES_PER_FRAME > MAX_DATA_BYTES) return ok = false;
  // Interleaves through a fixed stack buffer: 600 frames go out as 256, 256 and 88.
  float interleaved[2 * 256];
  for (int done = 0; done < frames;) {
    int n = frames - done < 256 ? frames - done : 256;
    for (int i = 0; i < n; ++i) {
      interleaved[2 * i] = left[done + i];
      interleaved[2 * i + 1] = right[done + i];
    }
    if (std::fwrite(interleaved, BYTES_PER_FRAME, n, file) != static_cast<size_t>(n)) {
      return ok = false;
    }
    done += n;
  }
  frameCount += frames;
  return true;
}

bool WavWriter::close() {
  if (!file) return false;
  if (ok) {
    unsigned char header[HEADER_BYTES];
    buildHeader(header, rate, static_cast<uint32_t>(frameCount));
    ok = std::fseek(file, 0, SEEK_SET) == 0 &&
         std::fwrite(header, 1, HEADER_BYTES, file) == HEADER_BYTES && std::fflush(file) == 0;
  }
  // fclose stands first so that it runs even after an earlier failure.
  ok = (std::fclose(file) == 0) && ok;
  file = nullptr;
  return ok;
}

bool writeWavFile(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                  int sampleRate) {
  if (left.size() != right.size()) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  WavWriter writer;
  const bool ok = writer.start(file, sampleRate) && writer.write(left.data(), right.data(), static_cast<int>(left.size()));
  // close() comes before ok for the same reason: a failed write must not skip it.
  return writer.close() && ok;
}

}  // namespace kelo
