/*
 * Starts the program as a child process and hands back its exit code and both output streams, with
 * a scratch folder, a WAV writer and a report lookup beside it. runRender captures the streams in
 * files inside a ScratchDir of its own, so they never appear in a folder the test inspects, and
 * reads them before that folder is removed. Trouble in starting the child or making a folder is
 * thrown, whereas a failing child is an ordinary result.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kelo::render::testing {
namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void put16(std::ofstream& out, uint32_t v) {
  char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  out.write(b, 2);
}
void put32(std::ofstream& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

ToolResult runRender(const std::vector<std::string>& args) {
  ScratchDir capture;
  std::string outPath = capture.file("stdout");
  std::string errPath = capture.file("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);

  std::vector<std::string> all = {KELO_RENDER_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of "all", so that vector must not change or go away before
  // the spawn. The list has to end with a null pointer.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid;
  int spawned = posix_spawn(&pid, KELO_RENDER_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " KELO_RENDER_PATH);
  int status = 0;
  waitpid(pid, &status, 0);
  ToolResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelo-render-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
  dir = pattern;
}

ScratchDir::~ScratchDir() {
  // Passing an error code keeps remove_all from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

std::vector<std::string> ScratchDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

void writeTestWav(const std::string& path, int formatTag, int channels, int sampleRate,
                  const std::vector<float>& samples) {
  int bytes = formatTag == 1 ? 2 : 4;
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * bytes);
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 441 mono 16-bit samples are 882 data bytes,
  // giving 918 here.
  put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, formatTag);
  put16(out, channels);
  put32(out, sampleRate);
  put32(out, sampleRate * channels * bytes);
  put16(out, channels * bytes);
  put16(out, bytes * 8);
  out.write("data", 4);
  put32(out, dataBytes);
  for (float x : samples) {
    if (formatTag == 1) {
      float clamped = x < -1 ? -1 : (x > 1 ? 1 : x);
      put16(out, static_cast<uint16_t>(static_cast<int16_t>(clamped * 32767.0f)));
    } else {
      uint32_t bits;
      std::memcpy(&bits, &x, 4);
      put32(out, bits);
    }
  }
}

double reportValue(const std::string& report, const std::string& key) {
  // Takes the first place where the key and "=" appear, even inside a longer key, so no key may be
  // the ending of an earlier one.
  size_t at = report.find(key + "=");
  if (at == std::string::npos) throw std::runtime_error("no " + key + " in report: " + report);
  return std::strtod(report.c_str() + at + key.size() + 1, nullptr);
}

}  // namespace kelo::render::testing
