// A log of what the editor says to its page and hears back, for tests and
// measurements: off unless KELO_EDITOR_TRACE names a file, which each line is
// appended to with the milliseconds since the editor opened.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelo {

class EditorTrace {
 public:
  EditorTrace() {
    if (const char* path = std::getenv("KELO_EDITOR_TRACE"); path != nullptr && *path != '\0')
      file = std::fopen(path, "ae");
  }
  ~EditorTrace() {
    if (file != nullptr) std::fclose(file);
  }
  EditorTrace(const EditorTrace&) = delete;
  EditorTrace& operator=(const EditorTrace&) = delete;

  void line(const std::string& text) {
    if (file == nullptr) return;
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened);
    std::fprintf(file, "%.3f %s\n", ms.count(), text.c_str());
    std::fflush(file);
  }

 private:
  std::FILE* file = nullptr;
  std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
};

}  // namespace kelo
