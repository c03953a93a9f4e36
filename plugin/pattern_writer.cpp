/*
 * Turns one queued job into a MIDI file on disk. writePatternFile encodes the hits, asks
 * documentsFolder where to write, creates the folders, builds the name with patternFileName and
 * hands path and bytes to writeFileWhole. The folder lookup goes from environment variable to
 * user-dirs.dirs to the home folder, each step falling through when its value is missing or not
 * absolute.
 */
#include "pattern_writer.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "midi_file.h"
#include "whole_file.h"

namespace kelo {
namespace {

constexpr int BARS[6] = {1, 2, 4, 8, 16, 32};
constexpr const char* FOLDER = "Kelo Patterns";
// The slash is in the list so that a groove name cannot add a folder level to the path.
constexpr const char* REPLACED = "\\/:*?\"<>|&";

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  // getpwuid_r also returns 0 when the user has no entry, and then leaves found null, so both are
  // checked.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return "/";
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: "$HOME/…" or an absolute path.
std::string userDirsEntry(const std::string& home) {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::string config = configHome != nullptr && isAbsolute(configHome) ? configHome : home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    // The key must start the line, so commented or indented entries are skipped.
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    // A lone quote is both front and back; without the size check the length passed to substr
    // would wrap around.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    if (isAbsolute(value)) return value;
  }
  return "";
}

}  // namespace

int patternBarsAt(float position) {
  // NaN is caught first because clamp would pass it on to lround. Halves round away from zero: 2.5
  // gives index 3, so 8 bars.
  const long index = std::isnan(position) ? 0 : std::lround(std::clamp(position, 0.0f, 5.0f));
  return BARS[index];
}

std::string patternFileName(const std::string& name, int variation, int bars, const std::tm& localTime) {
  char when[32];
  std::strftime(when, sizeof(when), "%Y-%m-%d %H%M%S", &localTime);
  std::string file = "Kelo " + name + " v" + std::to_string(variation + 1) + " " + std::to_string(bars) +
                     (bars == 1 ? " bar " : " bars ") + when;
  for (char& c : file) {
    // strchr also matches the terminating null of its list, so a null character has to be excluded
    // first.
    if (c != '\0' && std::strchr(REPLACED, c) != nullptr) c = '-';
  }
  return file + ".mid";
}

std::string documentsFolder() {
  const std::string home = homeFolder();
  if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents != nullptr && isAbsolute(documents))
    return documents;
  if (std::string entry = userDirsEntry(home); !entry.empty()) return entry;
  // A home of "/" is handled apart to avoid a doubled slash.
  return home == "/" ? "/Documents" : home + "/Documents";
}

std::string writePatternFile(const PatternJob& job) {
  const std::vector<uint8_t> bytes =
      encodePatternFile(job.hits.data(), static_cast<int>(job.hits.size() / 3), job.stepBeats, job.steps,
                        job.bars, job.bpm, "Kelo " + job.name);

  // Errors here (such as a folder that exists already) are ignored: a folder that
  // is really missing shows when the file cannot be created.
  const std::string documents = documentsFolder();
  const std::string folder = documents + "/" + FOLDER;
  // mkdir makes one level at a time, so the parent comes first.
  mkdir(documents.c_str(), 0755);
  mkdir(folder.c_str(), 0755);

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string path = folder + "/" + patternFileName(job.name, job.variation, job.bars, local);

  return writeFileWhole(path, bytes) ? path : "";
}

}  // namespace kelo
