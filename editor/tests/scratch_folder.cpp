/*
 * Gives tests a temporary folder and environment changes that are undone by destructors, so
 * cleanup also happens when a test returns early. The free functions read, write and list files
 * there.
 */
#include "scratch_folder.hpp"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kelo::testing {

ScratchFolder::ScratchFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kelo-editor-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the name it made is read back from the same string.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
  folder = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error code remove_all reports a failed removal there and does not throw out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name(std::move(name)) {
  // The text is copied before setenv, which may invalidate getenv's pointer. An unset variable
  // leaves old empty, distinct from one set to "".
  if (const char* current = getenv(this->name.c_str())) old = current;
  if (value) {
    setenv(this->name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(this->name.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old) {
    setenv(name.c_str(), old->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

}  // namespace kelo::testing
