// The page's request for a new window size ("size a b c d"): its inner size now
// and the inner size it wants, in CSS pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace kelo {

struct SizeRequest {
  double innerWidth;    // a
  double innerHeight;   // b
  double wantedWidth;   // c
  double wantedHeight;  // d
};

// Four decimal numbers ("-"? digits ("." digits)?) separated by single blanks, or nothing.
std::optional<SizeRequest> parseSizeRequest(std::string_view args);

// The window size in pixels the request asks for, or nothing when the request is
// malformed, too small, too large or changes nothing.
std::optional<std::pair<uint32_t, uint32_t>> newWindowSize(std::string_view args,
                                                           uint32_t currentWidth,
                                                           uint32_t currentHeight);

}  // namespace kelo
