// The pad value text ("id|Base64 name|Base64 samples") decoded into the plug-in's
// pad buffer form: element 0 the frame count, then the samples.
#pragma once

#include <string_view>
#include <vector>

namespace kelo {

// The largest sample magnitude a recording keeps: far above a sound file's full
// scale (1.0), far below what could overflow in the voices.
inline constexpr float PAD_SAMPLE_LIMIT = 4.0f;

// A value without two "|" gives an empty recording ({0}). Characters outside the
// Base64 alphabet are skipped; the bytes are little-endian float32 samples and a
// trailing group of fewer than four bytes is dropped. A sample that is not a
// number becomes 0, any other is held to ±PAD_SAMPLE_LIMIT: a corrupted value
// gives a shorter or noisy recording, never one that silences the engine.
std::vector<float> decodePadValue(std::string_view value);

// True when every character is ASCII (a pad value is an id, "|" and Base64).
bool isPadValueText(std::string_view value);

}  // namespace kelo
