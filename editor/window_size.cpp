/*
 * Turns a text of four decimal numbers into a new window size in whole pixels, or into nothing.
 * The text is parsed strictly first, then the request is checked against minimum sizes, scaled
 * from the page's units to the window's and checked against the pixel limits. No state is kept
 * between calls.
 */
#include "window_size.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace kelo {
namespace {

constexpr double MAX_SIDE = 8000;

// The shape is checked by hand because from_chars alone would also take "1e3" or "inf" and stop
// quietly at trailing text; "5." and ".5" fail too.
std::optional<double> decimalNumber(std::string_view text) {
  size_t i = text.starts_with('-') ? 1 : 0;
  const size_t digitsStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digitsStart) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    const size_t fractionStart = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == fractionStart) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<SizeRequest> parseSizeRequest(std::string_view args) {
  std::array<double, 4> numbers{};
  for (size_t k = 0; k < numbers.size(); ++k) {
    const size_t blank = args.find(' ');
    // A blank must follow each number but the last, so three or five numbers fail; a doubled blank
    // leaves an empty field, which decimalNumber rejects.
    if ((blank == std::string_view::npos) != (k == numbers.size() - 1)) return std::nullopt;
    const auto number = decimalNumber(args.substr(0, blank));
    if (!number) return std::nullopt;
    numbers[k] = *number;
    if (blank != std::string_view::npos) args.remove_prefix(blank + 1);
  }
  return SizeRequest{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::optional<std::pair<uint32_t, uint32_t>> newWindowSize(std::string_view args,
                                                           uint32_t currentWidth,
                                                           uint32_t currentHeight) {
  const auto request = parseSizeRequest(args);
  if (!request || request->innerWidth < 50 || request->innerHeight < 50 ||
      request->wantedWidth < 200 || request->wantedHeight < 150) {
    return std::nullopt;
  }
  // The width ratio serves both axes: a 1600 pixel window with innerWidth 800 gives 2, so a wanted
  // 1000 by 600 becomes 2000 by 1200. The minimum of 50 above rules out dividing by zero.
  const double scale = currentWidth / request->innerWidth;
  const double width = std::round(request->wantedWidth * scale);
  const double height = std::round(request->wantedHeight * scale);
  // A window of no pixels (a framework that reports no width yet) is no request either.
  if (!(width <= MAX_SIDE && height <= MAX_SIDE) || width < 1 || height < 1) return std::nullopt;
  // Both values lie within 1 to MAX_SIDE here, so the casts cannot overflow.
  const std::pair<uint32_t, uint32_t> size{static_cast<uint32_t>(width),
                                           static_cast<uint32_t>(height)};
  if (size.first == currentWidth && size.second == currentHeight) return std::nullopt;
  return size;
}

}  // namespace kelo
