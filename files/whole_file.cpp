/*
 * Replaces a file in one step by filling a scratch file and renaming it over the target. Special
 * files are written directly instead.
 */
#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kelo {

// No fsync: every file written this way can be written again, and a busy disk
// would hold it back for seconds.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool isSpecialFile(const std::string& path) {
  struct stat facts {};
  return stat(path.c_str(), &facts) == 0 && !S_ISREG(facts.st_mode) && !S_ISDIR(facts.st_mode);
}

bool writeFileWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (isSpecialFile(path)) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = writeAll(fd, bytes);
    return close(fd) == 0 && ok;
  }
  const size_t slash = path.rfind('/');
  // The scratch file shares the target's folder because rename cannot cross file systems.
  std::string temporary = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/.kelo-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes);
  // mkostemp creates the file with mode 0600, so it is widened before the rename makes it visible
  // under its final name.
  ok = ok && fchmod(fd, 0644) == 0;
  // Closing before the rename lets a late write error still prevent the replacement.
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace kelo
