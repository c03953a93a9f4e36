#include "window_storage.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base64.h"
#include "whole_file.h"

namespace kelo {
namespace {

constexpr char FILE_NAME[] = "window-storage.txt";
constexpr char LOCK_NAME[] = "window-storage.lock";
constexpr int MAX_ASIDE_NAMES = 1000;

// flock on a file of its own beside the store: the store itself is replaced on
// every write, so a lock on it would not outlive the rename. Without a lock file
// (a folder we cannot write) the store goes on unlocked.
class StorageLock {
 public:
  StorageLock(const std::string& folder, int operation) {
    fd = open((folder + "/" + LOCK_NAME).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    while (fd >= 0 && flock(fd, operation) != 0 && errno == EINTR) {
    }
  }
  ~StorageLock() {
    if (fd >= 0) close(fd);
  }
  StorageLock(const StorageLock&) = delete;
  StorageLock& operator=(const StorageLock&) = delete;

 private:
  int fd;
};

// The whole file; nothing when it exists but cannot be read. A missing file is empty.
std::optional<std::string> readText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
  std::string text;
  char piece[4096];
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return n == 0 ? std::optional<std::string>(text) : std::nullopt;
    }
    text.append(piece, static_cast<size_t>(n));
  }
}

// A rename that never replaces a file already under the new name.
bool renameNew(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that flag: a second link, then the old name goes.
  return link(from.c_str(), to.c_str()) == 0 && unlink(from.c_str()) == 0;
}

// Moves a damaged file out of the way under a name of its own. True when the
// store's name is free afterwards.
bool setAside(const std::string& path) {
  const std::string base = path + ".damaged-" + std::to_string(std::time(nullptr));
  for (int n = 1; n <= MAX_ASIDE_NAMES; ++n) {
    if (renameNew(path, n == 1 ? base : base + "-" + std::to_string(n))) return true;
    if (errno == ENOENT) return true;  // another reader moved it first
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

std::string windowStorageFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string folder;
  if (data != nullptr && data[0] == '/') {
    folder = data;
  } else if (home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.local/share";
  } else {
    return "";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return (folder == "/" ? "" : folder) + "/Dunmere/Kelo";
}

void createDataFolder(const std::string& folder) {
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0700);
  }
  if (!folder.empty()) mkdir(folder.c_str(), 0700);
}

bool isStorageKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::optional<StorageEntries> parseWindowStorage(std::string_view text) {
  if (!text.empty() && !text.ends_with('\n')) return std::nullopt;
  StorageEntries entries;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, tab);
    const std::string_view value = line.substr(tab + 1);
    if (!isStorageKey(key) || !isBase64Text(value)) return std::nullopt;
    if (value.empty()) {
      entries.erase(std::string(key));
    } else {
      entries.insert_or_assign(std::string(key), std::string(value));
    }
  }
  return entries;
}

std::string formatWindowStorage(const StorageEntries& entries) {
  std::string text;
  for (const auto& [key, value] : entries) text += key + "\t" + value + "\n";
  return text;
}

WindowStorage::WindowStorage(std::string folder) : folder(std::move(folder)) {}

std::string WindowStorage::path() const { return folder + "/" + FILE_NAME; }

WindowStorage::Loaded WindowStorage::load() const {
  const auto text = readText(path());
  if (text) {
    if (auto entries = parseWindowStorage(*text)) return {std::move(*entries), true};
  }
  return {{}, setAside(path())};
}

StorageEntries WindowStorage::read() const {
  if (folder.empty()) return {};
  const StorageLock lock(folder, LOCK_SH);
  return load().entries;
}

bool WindowStorage::store(const std::string& key, const std::string& value) const {
  if (folder.empty() || !isStorageKey(key) || !isBase64Text(value)) return false;
  const StorageLock lock(folder, LOCK_EX);
  Loaded loaded = load();
  if (!loaded.writable) return false;
  if (value.empty()) {
    loaded.entries.erase(key);
  } else {
    loaded.entries.insert_or_assign(key, value);
  }
  const std::string text = formatWindowStorage(loaded.entries);
  return writeFileWhole(path(), std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace kelo
