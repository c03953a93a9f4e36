// The one Base64 of the plug-in and its editor: padded output, and input read the
// forgiving way (stray characters skipped, a short last group still counted).
#include "base64.h"

#include <gtest/gtest.h>

namespace kelo {
namespace {

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesWithPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"\xFF\xFE\xFD", "//79"},
      {std::string("\0\0", 2), "AAA="},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(encodeBase64(plain), encoded);
    // Encoding is checked for both kinds of input, text and byte vector, against the same expected
    // string.
    EXPECT_EQ(encodeBase64(bytes(plain)), encoded);
    EXPECT_EQ(decodeBase64(encoded), bytes(plain));
  }
}

TEST(Base64, DecodesForgivingly) {
  const std::pair<std::string, std::string> cases[] = {
      {"Zm9v\nYmFy", "foobar"},
      {"Z m 9 v", "foo"},
      {"Zg", "f"},
      {"Zm8", "fo"},
      {"Z", ""},
      {"Zm9vY", "foo"},
      {"Zg==Zg==", "f\x06`"},
      {"Z=g=", "f"},
      {"*!\xC3\xA9", ""},
      {"-_", ""},
  };
  // "Zg==Zg==" shows that padding does not end the input: the signs are skipped, and the letters
  // ZgZg form one group of three bytes, 0x66, 0x06 and 0x60.
  for (const auto& [encoded, plain] : cases)
    EXPECT_EQ(decodeBase64(encoded), bytes(plain)) << encoded;
}

TEST(Base64, RoundTripsEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // 37 leaves remainder 1 when divided by three, so the lengths 0, 37, 74, 111 and on take turns
  // at needing no, two and one padding signs.
  for (size_t length = 0; length <= all.size(); length += 37) {
    EXPECT_EQ(decodeBase64(encodeBase64(all.substr(0, length))), bytes(all.substr(0, length)));
  }
  EXPECT_TRUE(isBase64Text(encodeBase64(all)));
  // isBase64Text is stricter than the decoder, which skips this line feed.
  EXPECT_FALSE(isBase64Text("Zm9v\n"));
  EXPECT_FALSE(isBase64Text("Zm9v|"));
}

}  // namespace
}  // namespace kelo
