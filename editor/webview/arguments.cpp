/*
 * Turns the helper's command line into checked values, reading it as pairs of name and value and
 * stopping at the first fault with its reason in `error`.
 */
#include "arguments.hpp"

#include <charconv>
#include <string_view>

namespace kelo {
namespace {

// Beyond any screen; also keeps width * height * 4 far from overflowing.
constexpr uint32_t kMaxSide = 16384;

// from_chars skips no blanks, and the end check refuses trailing text, so " 12" and "12a" both
// fail. A number too large for T gives an error code and does not wrap.
template <typename T>
bool parseWhole(std::string_view text, T& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

bool parseSize(std::string_view text, char separator, uint32_t& width, uint32_t& height) {
  size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  // Only the first separator splits: "800x600x2" leaves "600x2", which is no number. After false,
  // width and height may already have changed.
  return parseWhole(text.substr(0, at), width) && parseWhole(text.substr(at + 1), height) &&
         width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

std::optional<HelperArguments> parseArguments(int argc, const char* const* argv,
                                              std::string& error) {
  HelperArguments args;
  bool sized = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    if (i + 1 >= argc) {
      error = "missing value after " + std::string(name);
      return std::nullopt;
    }
    std::string_view value = argv[++i];
    bool ok = false;
    if (name == "--socket") {
      ok = parseWhole(value, args.socket) && args.socket >= 0;
    } else if (name == "--parent") {
      ok = parseWhole(value, args.parent) && args.parent != 0;
    } else if (name == "--parked") {
      ok = parseWhole(value, args.parked) && args.parked >= 1 && args.parked <= 86400;
    } else if (name == "--size") {
      ok = sized = parseSize(value, 'x', args.width, args.height);
    } else {
      error = "unknown argument " + std::string(name);
      return std::nullopt;
    }
    if (!ok) {
      error = "bad value for " + std::string(name) + ": " + std::string(value);
      return std::nullopt;
    }
  }
  // The defaults reveal a missing option: socket is still -1 and sized false. Likewise parent and
  // parked remain 0, a value the loop refuses when given.
  if (args.socket < 0 || !sized) {
    error = "usage: kelo-webview --socket <fd> [--parent <window id> | --parked <seconds>] "
            "--size <width>x<height>";
    return std::nullopt;
  }
  if (args.parent != 0 && args.parked != 0) {
    error = "--parent and --parked exclude each other";
    return std::nullopt;
  }
  return args;
}

}  // namespace kelo
