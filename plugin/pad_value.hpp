// The pad value text ("id|Base64 name|Base64 samples") decoded into the plug-in's
// pad buffer form: element 0 the frame count, then the samples.
#pragma once

#include <string_view>
#include <vector>

namespace kelo {

// A value without two "|" gives an empty recording ({0}). Characters outside the
// Base64 alphabet are skipped; the bytes are little-endian float32 samples and a
// trailing group of fewer than four bytes is dropped.
std::vector<float> decodePadValue(std::string_view value);

}  // namespace kelo
