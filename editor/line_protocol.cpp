/*
 * Packs a command and its payload into one line and takes such lines apart again. formatLine
 * escapes the payload, so no raw line feed inside it can end the line early. LineReader collects
 * bytes through append, and next cuts them at line feeds and undoes the escaping. One append may
 * complete several lines, so next is called until it returns false.
 */
#include "line_protocol.hpp"

namespace kelo {

std::string escapePayload(std::string_view payload) {
  std::string out;
  // Each escape adds one byte: a payload of 1600 bytes reserves 1700, enough for 100 escapes
  // before the string has to grow.
  out.reserve(payload.size() + payload.size() / 16);
  for (char c : payload) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

void unescapeInto(std::string_view escaped, std::string& out) {
  out.clear();
  out.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    if (c != '\\' || i + 1 == escaped.size()) {
      out += c;
      continue;
    }
    char e = escaped[i + 1];
    if (e == '\\')
      out += '\\';
    else if (e == 'n')
      out += '\n';
    else if (e == 'r')
      out += '\r';
    else {
      out += c;
      continue;  // the next byte is read as itself
    }
    // Steps over the escape's second byte, so backslash, backslash, n yields a backslash and the
    // letter n, not a line feed.
    ++i;
  }
}

}  // namespace

std::string unescapePayload(std::string_view escaped) {
  std::string out;
  unescapeInto(escaped, out);
  return out;
}

std::string formatLine(std::string_view command, std::string_view payload) {
  std::string line;
  line.reserve(command.size() + payload.size() + 2);
  line += command;
  if (!payload.empty()) {
    line += ' ';
    line += escapePayload(payload);
  }
  line += '\n';
  return line;
}

void LineReader::append(const char* data, size_t size) {
  // Handed-out lines are dropped from the front only when that halves the buffer, so a long
  // line arriving in pieces costs linear time.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(data, size);
}

bool LineReader::next(std::string& command, std::string& payload) {
  for (;;) {
    // Resumes behind the bytes already searched, so a long line arriving in pieces is not searched
    // from its start each time.
    size_t from = start_ + scanned_;
    size_t end = buffer_.find('\n', from);
    if (end == std::string::npos) {
      scanned_ = buffer_.size() - start_;
      if (scanned_ > kMaxLine) {
        // The line's beginning is thrown away here; the flag makes the rest, up to its line feed,
        // go too.
        dropping_ = true;
        buffer_.clear();
        buffer_.shrink_to_fit();
        start_ = scanned_ = 0;
      }
      return false;
    }
    // This view points into buffer_, so command and payload are copied out before the buffer is
    // cleared below.
    std::string_view line(buffer_.data() + start_, end - start_);
    start_ = end + 1;
    scanned_ = 0;
    if (dropping_ || line.size() > kMaxLine) {
      dropping_ = false;
      continue;
    }
    if (line.empty()) continue;
    size_t blank = line.find(' ');
    command.assign(line.substr(0, blank));
    unescapeInto(blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1),
                 payload);
    if (start_ == buffer_.size()) {
      buffer_.clear();
      start_ = 0;
      // The page arrives once as a multi-megabyte line; its room is not kept for small lines.
      if (buffer_.capacity() > kKeptCapacity) buffer_.shrink_to_fit();
    }
    return true;
  }
}

}  // namespace kelo
