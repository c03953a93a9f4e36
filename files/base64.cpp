/*
 * Converts bytes to Base64 text and back, in groups of 24 bits: three bytes against four
 * characters of six bits each. The decoder and the character check both go through one reverse
 * lookup, so they agree on the alphabet. The text check looks at characters alone, not at the
 * length or at where "=" stands.
 */
#include "base64.h"

namespace kelo {
namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a Base64 character, or -1 for any other character ("=" included).
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string encodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
    }
    // A group of n bytes fills n + 1 characters and "=" takes the rest. The single byte 0x4D makes
    // the group 0x4D0000, whose sextets 19 and 16 give "TQ==".
    for (size_t k = 0; k < 4; ++k) out += k <= n ? ALPHABET[group >> (18 - 6 * k) & 63] : '=';
  }
  return out;
}

std::string encodeBase64(const std::vector<uint8_t>& bytes) {
  return encodeBase64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> decodeBase64(std::string_view text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3 + 3);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = sextet(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      bytes.push_back(static_cast<uint8_t>(bits >> 16));
      bytes.push_back(static_cast<uint8_t>(bits >> 8));
      bytes.push_back(static_cast<uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // Two characters carry 12 bits, so the low 4 are filler: "TQ" is 19 << 6 | 16 = 1232, and 1232
  // >> 4 = 0x4D. A single leftover character holds too few bits for a byte and adds nothing.
  if (count == 2) bytes.push_back(static_cast<uint8_t>(bits >> 4));
  if (count == 3) {
    bytes.push_back(static_cast<uint8_t>(bits >> 10));
    bytes.push_back(static_cast<uint8_t>(bits >> 2));
  }
  return bytes;
}

bool isBase64Char(char c) { return c == '=' || sextet(c) >= 0; }

bool isBase64Text(std::string_view text) {
  for (char c : text) {
    if (!isBase64Char(c)) return false;
  }
  return true;
}

}  // namespace kelo
