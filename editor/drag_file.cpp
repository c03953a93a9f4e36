/*
 * Turns a name and bytes received from outside into a new file in a private folder. The name check
 * reduces its input to a single path component, the folder check creates or verifies the
 * directory, and the writer then tries numbered names until one is free. The writer neither
 * creates the folder nor checks the name, so both other steps must come first.
 */
#include "drag_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "whole_file.h"

namespace kelo {
namespace {

constexpr char FALLBACK_NAME[] = "Kelo Pattern.mid";
// Counting adds at most five bytes (" 1000"), so a numbered name stays within 205 bytes.
constexpr size_t MAX_NAME_BYTES = 200;
constexpr int MAX_CANDIDATES = 1000;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    uint32_t point = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0F;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1F;
    } else if (lead >= 0x80) {
      return false;
    }
    // Since i is below the size, this subtraction cannot wrap, and it keeps the loop below inside
    // the text.
    if (text.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = point << 6 | (next & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, a "/" in overlong form, and is refused as below 0x800. Two-byte
    // overlongs never get here, because C0 and C1 are not accepted as leads.
    if ((length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
        (length == 4 && (point < 0x10000 || point > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

int createNew(const std::string& path) {
  int fd;
  do {
    // O_EXCL makes the existence check and the creation one step, so no other process can slip a
    // file in between.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::string dragFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return (folder == "/" ? "" : folder) + "/Kelo Drag";
}

std::string safeDragFileName(std::string_view name) {
  bool plain = !name.empty() && name.size() <= MAX_NAME_BYTES && !name.starts_with('.') &&
               name.find("..") == std::string_view::npos && isUtf8(name);
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') plain = false;
  }
  return plain ? std::string(name) : FALLBACK_NAME;
}

bool prepareDragFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  // lstat reports a symbolic link itself, where stat would describe its target.
  return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

std::optional<std::string> writeUniqueFile(const std::string& folder, const std::string& name,
                                           const std::vector<uint8_t>& bytes) {
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  for (int i = 1; i <= MAX_CANDIDATES; ++i) {
    const std::string path =
        folder + "/" + (i == 1 ? name : stem + " " + std::to_string(i) + extension);
    const int fd = createNew(path);
    if (fd < 0 && (errno == EEXIST || errno == EACCES)) continue;
    if (fd < 0) return std::nullopt;
    const bool written = writeAll(fd, bytes);
    // close runs first in the condition, so the descriptor is released even after a failed write.
    if (close(fd) != 0 || !written) {
      unlink(path.c_str());
      return std::nullopt;
    }
    return path;
  }
  return std::nullopt;
}

}  // namespace kelo
