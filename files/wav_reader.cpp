/*
 * Loads a whole WAV file into memory and walks its chunks until the first data chunk, which it
 * decodes to floats. The format chunk has to come earlier, because it sets the sample type and
 * channel count that decoding relies on. Errors travel as text, with an empty string for success.
 * After a failure the caller's WavData may already hold some format fields.
 */
#include "wav_reader.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kelo {
namespace {

constexpr int FORMAT_PCM = 1;
constexpr int FORMAT_FLOAT = 3;
constexpr int FORMAT_EXTENSIBLE = 0xFFFE;

uint32_t get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// The top byte is widened to unsigned before the shift, as a value of 128 or more would otherwise
// reach the sign bit of an int.
uint32_t get32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string parseFormat(const unsigned char* p, uint32_t size, WavData& wav) {
  if (size < 16) return "its format chunk is too short";
  wav.formatTag = get16(p);
  wav.channels = get16(p + 2);
  wav.sampleRate = get32(p + 4);
  wav.bitsPerSample = get16(p + 14);
  // The extensible form keeps the real format code at the start of its sub-format.
  if (wav.formatTag == FORMAT_EXTENSIBLE) {
    if (size < 40) return "its extensible format chunk is too short";
    wav.formatTag = get16(p + 24);
  }
  bool pcm16 = wav.formatTag == FORMAT_PCM && wav.bitsPerSample == 16;
  bool float32 = wav.formatTag == FORMAT_FLOAT && wav.bitsPerSample == 32;
  // decodeSamples depends on this check and the next: it treats whatever is not PCM as 32-bit
  // float, and divides by a frame size that must not be zero.
  if (!pcm16 && !float32) return "it is neither 16-bit PCM nor 32-bit float";
  if (wav.channels < 1) return "it has no channels";
  return "";
}

void decodeSamples(const unsigned char* p, uint32_t size, WavData& wav) {
  size_t frameBytes = static_cast<size_t>(wav.channels) * (wav.bitsPerSample / 8);
  // Ten bytes of 16-bit stereo have 4-byte frames, so this gives 2 frames, 4 samples, and drops
  // the last 2 bytes.
  size_t count = size / frameBytes * wav.channels;  // whole frames only
  wav.samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    if (wav.formatTag == FORMAT_PCM) {
      // The cast to int16_t restores the sign: 0x8000 becomes -1.0, while 0x7FFF stays just below
      // 1.0.
      wav.samples[i] = static_cast<int16_t>(get16(p + 2 * i)) / 32768.0f;
    } else {
      uint32_t bits = get32(p + 4 * i);
      std::memcpy(&wav.samples[i], &bits, 4);
    }
  }
}

}  // namespace

std::string readWav(const std::string& path, WavData& wav) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open " + path;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  std::string where = path + " is not a usable WAV file: ";
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return where + "no RIFF/WAVE header";
  }
  bool haveFormat = false;
  size_t pos = 12;
  // A chunk is looked at only if its 8-byte header fits; fewer trailing bytes end the walk.
  while (pos + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + pos;
    uint32_t size = get32(chunk + 4);
    size_t available = bytes.size() - pos - 8;
    if (size > available)
      size = static_cast<uint32_t>(available);  // cut-off file: take what is there
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      std::string error = parseFormat(chunk + 8, size, wav);
      if (!error.empty()) return where + error;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return where + "data comes before the format chunk";
      decodeSamples(chunk + 8, size, wav);
      return "";
    }
    // Unknown chunks are stepped over too. A size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    pos += 8 + size + (size & 1);  // chunks are padded to even sizes
  }
  return where + (haveFormat ? "no data chunk" : "no format chunk");
}

std::vector<float> mixToMono(const WavData& wav) {
  size_t frames = wav.frames();
  std::vector<float> mono(frames);
  for (size_t i = 0; i < frames; ++i) {
    const float* frame = &wav.samples[i * wav.channels];
    // Channels beyond the second are ignored.
    mono[i] = wav.channels == 1 ? frame[0] : 0.5f * (frame[0] + frame[1]);
  }
  return mono;
}

}  // namespace kelo
