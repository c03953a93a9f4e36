/*
 * Builds each call as one line of text without escaping anything, so string arguments must already
 * be fit to stand between single quotes.
 */
#include "page_scripts.hpp"

#include <charconv>
#include <cmath>

namespace kelo {

std::string parameterChangedScript(uint32_t index, float value) {
  // A float's largest magnitude has 39 digits before the point.
  char number[64];
  // to_chars would write "nan" or "inf", which the script would read as variable names.
  const double shown = std::isfinite(value) ? value : 0.0;
  const auto end =
      std::to_chars(number, number + sizeof number, shown, std::chars_format::fixed, 6).ptr;
  return "typeof(parameterChanged) === 'function' && parameterChanged(" + std::to_string(index) +
         "," + std::string(number, end) + ")";
}

std::string programLoadedScript(uint32_t index) {
  return "typeof(programLoaded) === 'function' && programLoaded(" + std::to_string(index) + ")";
}

std::string stateChangedScript(const std::string& key, const std::string& value) {
  return "typeof(stateChanged) === 'function' && stateChanged('" + key + "','" + value + "')";
}

bool isScriptSafe(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The unsigned byte matters: where char is signed, UTF-8 bytes would be negative and count as
    // control characters.
    if (byte < 0x20 || byte == 0x7F || c == '\'' || c == '\\') return false;
  }
  return true;
}

}  // namespace kelo
