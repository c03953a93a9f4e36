// A fresh empty folder per test, and environment variables set for a test's span.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelo::testing {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return folder; }
  std::string file(const std::string& name) const { return (folder / name).string(); }

 private:
  std::filesystem::path folder;
};

// Names in a folder, sorted; empty for a missing folder.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Sets (or with nothing, unsets) a variable and restores its old state.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name;
  std::optional<std::string> old;
};

}  // namespace kelo::testing
