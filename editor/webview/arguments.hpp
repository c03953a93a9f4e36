// The helper's command line: --socket <fd> [--parent <X11 window id> | --parked <seconds>]
// --size <width>x<height>; and the sizes of "size" lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelo {

struct HelperArguments {
  int socket = -1;
  unsigned long parent = 0;  // 0: a top-level window of its own (or, parked, none yet)
  uint32_t parked = 0;       // seconds to wait parked for an editor to embed it; 0: not parked
  uint32_t width = 0;
  uint32_t height = 0;
};

// "<width><separator><height>", both within 1 to 16384; false for anything else.
bool parseSize(std::string_view text, char separator, uint32_t& width, uint32_t& height);

// Empty, with the reason in `error`, when an argument is missing, unknown or out of range.
std::optional<HelperArguments> parseArguments(int argc, const char* const* argv,
                                              std::string& error);

}  // namespace kelo
