// The page's key/value store, kept in "window-storage.txt" in the data folder and
// shared by every editor of every process of this user. Each line is a key, a
// TAB, the value (Base64 text) and a line feed, in ascending byte order of the
// keys. Every change is a read-modify-write under an exclusive lock across
// processes, written whole and renamed into place.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kelo {

using StorageEntries = std::map<std::string, std::string>;

// $XDG_DATA_HOME (when set and absolute), else $HOME/.local/share, then
// "/Dunmere/Kelo". Empty when neither gives an absolute folder.
std::string windowStorageFolder();

// Creates the folder and any missing parents (mode 0700); failures are left to
// the first read or write to meet.
void createDataFolder(const std::string& folder);

// The entries of a storage text, the last line of a key winning, or nothing when
// the text is not one this store writes: not ending in a line feed, a line
// without TAB, an empty key or one with control characters, a value outside the
// Base64 alphabet. A line with an empty value removes its key.
std::optional<StorageEntries> parseWindowStorage(std::string_view text);
std::string formatWindowStorage(const StorageEntries& entries);

// A key the file can hold: not empty, no control characters (TAB and line feed included).
bool isStorageKey(std::string_view key);

class WindowStorage {
 public:
  // An empty folder is a store that stays empty.
  explicit WindowStorage(std::string folder);

  // The entries in the file. A file that cannot be read or is not in the file's
  // form is renamed aside ("window-storage.txt.damaged-<seconds>[-n]") and reads
  // as empty, so the next store starts a fresh file without destroying it.
  StorageEntries read() const;

  // Sets the key to the value, or removes it for an empty value. False (and the
  // file unchanged) for a key the file cannot hold, a value that is not Base64
  // text, or a failed write.
  bool store(const std::string& key, const std::string& value) const;

 private:
  struct Loaded {
    StorageEntries entries;
    bool writable;  // false: a damaged file is still in place
  };
  Loaded load() const;
  std::string path() const;

  std::string folder;
};

}  // namespace kelo
