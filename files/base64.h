// Standard Base64 ("+" and "/", "=" padding) as every side of the plug-in writes
// it: the page's messages, the pad values, the editor's storage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelo {

// Always padded to a multiple of four characters.
std::string encodeBase64(std::string_view bytes);
std::string encodeBase64(const std::vector<uint8_t>& bytes);

// Skips every character outside the alphabet ("=" included) and stops at the end
// of the text, so stray characters shorten the result instead of failing it. A
// last group of two or three characters still gives one or two bytes.
std::vector<uint8_t> decodeBase64(std::string_view text);

// A character of the alphabet or "=": what an encoder writes.
bool isBase64Char(char c);
bool isBase64Text(std::string_view text);

}  // namespace kelo
