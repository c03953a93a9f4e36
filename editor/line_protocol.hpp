// The wire between the plug-in and the web view helper: one message per line, a command word,
// optionally a blank and an escaped payload, then a line feed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelo {

// Backslash, line feed and carriage return written as "\\", "\n" and "\r"; nothing else changes.
std::string escapePayload(std::string_view payload);
// The inverse; an unknown escape or a lone trailing backslash is kept as it stands.
std::string unescapePayload(std::string_view escaped);
// "command payload\n", or "command\n" when the payload is empty.
std::string formatLine(std::string_view command, std::string_view payload = {});

// Gathers bytes as they arrive and hands out whole lines.
class LineReader {
 public:
  // Longer lines are dropped whole: garbage without line feeds cannot grow the buffer for ever.
  static constexpr size_t kMaxLine = 64u << 20;

  void append(const char* data, size_t size);
  // The next whole line split at its first blank, payload unescaped; false when none is complete.
  // Empty lines are skipped.
  bool next(std::string& command, std::string& payload);
  size_t buffered() const { return buffer_.size() - start_; }

 private:
  static constexpr size_t kKeptCapacity = 1u << 20;
  std::string buffer_;
  size_t start_ = 0;       // first byte not handed out yet
  size_t scanned_ = 0;     // bytes from start_ known to hold no line feed
  bool dropping_ = false;  // inside an over-long line: skip up to its line feed
};

}  // namespace kelo
