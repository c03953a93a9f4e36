// Helpers for tests that run kelo-render as a program: start it, collect its exit
// code and output, and give each test a scratch folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelo::render::testing {

struct ToolResult {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs kelo-render with the given arguments and waits for it.
ToolResult runRender(const std::vector<std::string>& args);

// A fresh empty folder, removed again when the object goes away.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return dir; }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  std::vector<std::string> entries() const;  // names of what the folder holds

 private:
  std::filesystem::path dir;
};

// Writes a WAV file of 16-bit PCM (formatTag 1) or 32-bit float (formatTag 3)
// samples, interleaved for the given channel count.
void writeTestWav(const std::string& path, int formatTag, int channels, int sampleRate,
                  const std::vector<float>& samples);

// Values of a "--report" line, by key (frames, peak, finite, last_sound, active_voices).
double reportValue(const std::string& report, const std::string& key);

}  // namespace kelo::render::testing
