// Stereo 32-bit float WAV files, for renders made through the harness.
#pragma once

#include <string>
#include <vector>

namespace kelo::hosts {

// Writes left/right (same length) at the given rate; false when the file cannot be written.
bool writeWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right, int rate);

}  // namespace kelo::hosts
