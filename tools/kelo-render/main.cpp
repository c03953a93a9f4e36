// kelo-render: renders the engine offline into a WAV file (see --help).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine_instance.h"
#include "options.h"
#include "pad_sample.h"
#include "pattern_file.h"
#include "render.h"
#include "wav_writer.h"
#include "whole_file.h"

namespace {

using namespace kelo::render;

constexpr int EXIT_USAGE = 2;

int fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "kelo-render: %s\n", message.c_str());
  return code;
}

// A temporary file in the target's folder, so the final rename stays on one file
// system and readers never see a half-written WAV under the target name.
std::FILE* openTemporary(const std::string& target, std::string& tempPath, std::string& error) {
  std::vector<char> name(target.begin(), target.end());
  const char suffix[] = ".partial-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot write " + target + ": " + std::strerror(errno);
    return nullptr;
  }
  tempPath = name.data();
  // mkstemp creates the file private; give it the usual permissions.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    error = "cannot write " + target + ": " + std::strerror(errno);
    close(fd);
    unlink(tempPath.c_str());
  }
  return file;
}

void printReport(const RenderStats& stats, int rate) {
  std::printf("frames=%lld peak=%.6f finite=%d last_sound=%.6f active_voices=%d\n",
              static_cast<long long>(stats.frames), stats.peak, stats.finite ? 1 : 0,
              static_cast<double>(stats.lastSoundFrame + 1) / rate, stats.activeVoices);
}

}  // namespace

int main(int argc, char** argv) {
  RenderOptions options;
  std::string error = parseOptions(argc, argv, options);
  if (!error.empty()) return fail(error, EXIT_USAGE);
  if (options.help) {
    std::fputs(usageText(), stdout);
    return 0;
  }

  std::vector<std::vector<float>> padSamples(options.padSamples.size());
  for (size_t i = 0; i < options.padSamples.size(); ++i) {
    error = loadPadSample(options.padSamples[i].path, padSamples[i]);
    if (!error.empty()) return fail(error);
  }

  kelo::EngineInstance engine(static_cast<float>(options.rate));
  if (engine.faulted()) {
    return fail(std::string("the engine failed to start: ") + engine.faultReason());
  }
  prepareEngine(engine, options, padSamples);
  if (options.rhythmBars > 0) {
    error = checkNotesInside(options, static_cast<double>(totalFrames(engine, options)) / options.rate);
    if (!error.empty()) return fail(error, EXIT_USAGE);
  }

  // A device or pipe named as the target (/dev/null) is written into: renaming
  // over it would put a plain file in its place. Only a seekable one can take
  // the WAV header, which is written last.
  const bool special = kelo::isSpecialFile(options.out);
  std::string tempPath;
  std::FILE* file = special ? std::fopen(options.out.c_str(), "wb") : openTemporary(options.out, tempPath, error);
  if (!file) return fail(special ? "cannot write " + options.out + ": " + std::strerror(errno) : error);
  kelo::WavWriter writer;
  RenderStats stats;
  bool rendered = writer.start(file, options.rate) && renderNotes(engine, options, writer, stats);
  bool written = writer.close() && rendered;
  if (!written || (!special && std::rename(tempPath.c_str(), options.out.c_str()) != 0)) {
    int savedErrno = errno;  // before unlink can change it
    if (!special) unlink(tempPath.c_str());
    if (engine.faulted()) {
      return fail(std::string("the engine faulted while rendering (") + engine.faultReason() +
                  "); nothing written");
    }
    return fail("cannot write " + options.out + ": " +
                (savedErrno ? std::strerror(savedErrno) : "write failed"));
  }
  if (!options.midiOut.empty()) {
    error = writePatternFile(engine, options);
    if (!error.empty()) {
      if (!special) unlink(options.out.c_str());  // all or nothing
      return fail(error);
    }
  }
  if (options.report) printReport(stats, options.rate);
  return 0;
}
