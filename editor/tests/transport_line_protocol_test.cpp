// The wire format both ends share: payloads survive escaping and any split of the byte stream,
// and garbage neither crashes the reader nor grows it without bound.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "line_protocol.hpp"

namespace kelo {
namespace {

using Line = std::pair<std::string, std::string>;

// Drains the complete lines. An unfinished tail stays in the reader, so callers can append more
// and call this again.
std::vector<Line> readAll(LineReader& reader) {
  std::vector<Line> lines;
  std::string command, payload;
  while (reader.next(command, payload)) lines.emplace_back(command, payload);
  return lines;
}

// Reads after each piece, as a socket loop would. The stream has to end with a line feed, or the
// check for an empty buffer at the end fails.
std::vector<Line> readChunked(const std::string& stream, size_t chunk) {
  LineReader reader;
  std::vector<Line> lines;
  for (size_t at = 0; at < stream.size(); at += chunk) {
    reader.append(stream.data() + at, std::min(chunk, stream.size() - at));
    for (auto& line : readAll(reader)) lines.push_back(std::move(line));
  }
  EXPECT_EQ(reader.buffered(), 0u);
  return lines;
}

// Slightly over five million bytes, the same on each run because of the fixed seed. The alphabet
// is rich in characters that need escaping, and its last two bytes are drawn singly, so the text
// is not valid UTF-8 throughout.
std::string bigPayload() {
  std::string text;
  std::mt19937 random(7);
  const std::string alphabet = "abc <>\"'\\\n\r\t{}\xc3\xa9";
  while (text.size() < (5u << 20)) text += alphabet[random() % alphabet.size()];
  return text;
}

TEST(LineProtocol, PayloadsRoundTripThroughOneLine) {
  // The payload with a NUL is given its length of 10, since a plain literal would stop after
  // "nul".
  const std::vector<std::string> payloads = {
      "",
      "plain words",
      "back\\slash",
      "\\\\",
      "line\nfeed",
      "\r\n",
      "\\n is not a line feed",
      "trailing backslash\\",
      "\\r\\n\\\\",
      "  leading and trailing blanks  ",
      "caf\xc3\xa9 \xf0\x9f\xa5\x81",
      std::string("nul\0inside", 10),
      "setstate note 36 0.9",
      bigPayload(),
  };
  for (const auto& payload : payloads) {
    std::string line = formatLine("message", payload);
    ASSERT_EQ(line.back(), '\n');
    // The first line feed found must be the closing one, so none from the payload got through
    // unescaped.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line per message";
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_EQ(unescapePayload(escapePayload(payload)), payload);
    LineReader reader;
    reader.append(line.data(), line.size());
    auto lines = readAll(reader);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, "message");
    EXPECT_EQ(lines[0].second, payload) << payload.substr(0, 40);
  }
}

TEST(LineProtocol, EscapesExactlyBackslashLineFeedAndCarriageReturn) {
  EXPECT_EQ(escapePayload("a\\b\nc\rd\te\"f"), "a\\\\b\\nc\\rd\te\"f");
  EXPECT_EQ(formatLine("quit"), "quit\n");
  EXPECT_EQ(formatLine("size", "800 600"), "size 800 600\n");
}

TEST(LineProtocol, UnknownEscapesAndStrayBackslashesAreKept) {
  // In the fourth row the two backslashes are used up as one pair, so the n after them stays a
  // letter and does not become a line feed. In the last row \t is no known escape and is kept as
  // two characters, while the \n behind it is still decoded.
  const std::vector<Line> cases = {
      {"\\x", "\\x"}, {"end\\", "end\\"}, {"\\", "\\"}, {"\\\\n", "\\n"}, {"\\t\\n", "\\t\n"},
  };
  for (const auto& [escaped, expected] : cases) {
    EXPECT_EQ(unescapePayload(escaped), expected) << escaped;
  }
}

TEST(LineProtocol, LinesSplitAtTheFirstBlank) {
  const std::string stream = "ready\nmessage plugin hello\nmessage \nscript a b  c\n\n\nloaded\n";
  LineReader reader;
  // Only the first blank separates: "script a b  c" keeps both inner blanks in its payload, and
  // "message " gives an empty one.
  reader.append(stream.data(), stream.size());
  const std::vector<Line> expected = {{"ready", ""},
                                      {"message", "plugin hello"},
                                      {"message", ""},
                                      {"script", "a b  c"},
                                      {"loaded", ""}};
  EXPECT_EQ(readAll(reader), expected) << "empty lines are skipped";
}

TEST(LineProtocol, EverySplitOfTheStreamGivesTheSameLines) {
  const std::vector<Line> sent = {
      {"page", "<html>\n<body>\\</body>\r\n</html>"}, {"quit", ""}, {"script", "f('\\n')"}};
  std::string stream;
  for (const auto& [command, payload] : sent) stream += formatLine(command, payload);
  // Both ends are included, so one of the two appends may be empty. The other splits also fall
  // inside command words and between a backslash and its letter, where a reader that decoded too
  // early would go wrong.
  for (size_t split = 0; split <= stream.size(); ++split) {
    LineReader reader;
    reader.append(stream.data(), split);
    auto lines = readAll(reader);
    reader.append(stream.data() + split, stream.size() - split);
    for (auto& line : readAll(reader)) lines.push_back(std::move(line));
    EXPECT_EQ(lines, sent) << "split at " << split;
  }
  EXPECT_EQ(readChunked(stream, 1), sent);
}

TEST(LineProtocol, AMultiMegabyteLineArrivingInSocketSizedPieces) {
  const std::string page = bigPayload();
  const std::string stream = formatLine("page", page) + formatLine("script", "x()");
  for (size_t chunk : {size_t(4096), size_t(65536), size_t(212992)}) {
    auto lines = readChunked(stream, chunk);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].second, page);
    EXPECT_EQ(lines[1], Line("script", "x()"));
  }
}

TEST(LineProtocol, GarbageIsReadWithoutHarm) {
  std::mt19937 random(42);
  // One reader serves all the rounds, so the unfinished tail of one round runs into the bytes of
  // the next.
  LineReader reader;
  size_t lines = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(random() % 700, '\0');
    for (auto& b : bytes) b = char(random() % 256);
    reader.append(bytes.data(), bytes.size());
    std::string command, payload;
    while (reader.next(command, payload)) {
      EXPECT_EQ(command.find(' '), std::string::npos);
      EXPECT_EQ(command.find('\n'), std::string::npos);
      ++lines;
    }
    // Only the tail after the last line feed stays (a line feed comes every 256 bytes or so).
    EXPECT_LT(reader.buffered(), 65536u);
  }
  // About 350 bytes a round over 2000 rounds with one line feed in 256 bytes makes some 2700
  // lines, so 1000 leaves ample room.
  EXPECT_GT(lines, 1000u);
  // The leading line feed ends whatever garbage is still buffered. Without it "quit" would be
  // glued to that tail, which may itself come out as a line, hence the check of the last line
  // only.
  const std::string tail = "\nquit\n";
  reader.append(tail.data(), tail.size());
  auto after = readAll(reader);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back(), Line("quit", "")) << "the reader recovers at the next line";
}

TEST(LineProtocol, AnOverlongLineIsDroppedAndTheNextOneRead) {
  LineReader reader;
  const std::string chunk(1 << 20, 'x');
  // The condition allows one more chunk once kMaxLine bytes are sent, so the total is sure to pass
  // the limit with no line feed yet seen.
  for (size_t sent = 0; sent <= LineReader::kMaxLine; sent += chunk.size()) {
    reader.append(chunk.data(), chunk.size());
    EXPECT_TRUE(readAll(reader).empty());
  }
  // The limit may be overshot by at most the chunk just appended.
  EXPECT_LE(reader.buffered(), LineReader::kMaxLine + chunk.size());
  // The remainder up to the line feed still belongs to the dropped line and must not show up as a
  // command of its own.
  const std::string rest = "still the long line\nready\n";
  reader.append(rest.data(), rest.size());
  EXPECT_EQ(readAll(reader), std::vector<Line>{Line("ready", "")});
  EXPECT_EQ(reader.buffered(), 0u);
}

}  // namespace
}  // namespace kelo
