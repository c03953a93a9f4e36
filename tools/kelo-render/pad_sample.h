// Turns a WAV file into the contents of an engine pad-sample block.
#pragma once

#include <string>
#include <vector>

namespace kelo::render {

inline constexpr int PAD_SAMPLE_FRAMES = 144000;  // three seconds at 48 kHz
inline constexpr int PAD_SAMPLE_RATE = 48000;

// Reads a 48 kHz WAV, mixes it to mono and cuts it to PAD_SAMPLE_FRAMES.
// Returns "" on success, otherwise one line saying what is wrong.
std::string loadPadSample(const std::string& path, std::vector<float>& mono);

// Fills a pad block of blockLength floats: element 0 the frame count, then the
// samples (as many as fit).
void fillPadBlock(float* block, int blockLength, const std::vector<float>& mono);

}  // namespace kelo::render
