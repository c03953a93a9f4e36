/*
 * Turns a plug-in host's loop in small steps while polling a condition, and takes the evidence
 * from the editor's trace re-read as lines, from process figures and from pixels grabbed off the X
 * screen. Suite setup puts scratch folders and display into the environment, which must happen
 * before a plug-in is opened. Each newTrace() then points the environment at another file, so it
 * comes before the opening it should record. runAlone() executes this binary again for one test,
 * marked by a variable that alone() and the setup read.
 */
#include "editor_session.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "process_facts.h"

// Last: Xlib's macros (Bool, None, Status) would rename names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern "C" char** environ;

namespace kelo::hosts {

namespace fs = std::filesystem;

namespace {
constexpr double RATE = 48000.0;
constexpr auto LOOK_PERIOD = std::chrono::milliseconds(5);
}  // namespace

std::unique_ptr<PluginHost> openProduct(const std::string& format) {
  return format == "VST3" ? openVst3(KELO_VST3_BUNDLE, RATE, EDITOR_BLOCK)
                          : openClap(KELO_CLAP_FILE, RATE, EDITOR_BLOCK);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int countContaining(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& line : lines) n += line.find(text) != std::string::npos;
  return n;
}

// Each matching line is read as starting with milliseconds: one beginning "1250" gives 1.25. The
// line at `from` is itself searched.
double traceSeconds(const std::vector<std::string>& lines, const std::string& text, size_t from) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return std::atof(lines[i].c_str()) / 1000.0;
  return -1;
}

// A reused helper appears once per editor it served, so duplicates are kept and back() is the
// latest editor's helper.
std::vector<pid_t> helperPids(const std::vector<std::string>& lines) {
  std::vector<pid_t> pids;
  for (const auto& line : lines) {
    for (const std::string key : {"helper started ", "helper reused "}) {
      const size_t at = line.find(key);
      if (at != std::string::npos) pids.push_back(std::atoi(line.c_str() + at + key.size()));
    }
  }
  return pids;
}

// A snapshot: take it before killing the helper, because orphaned children no longer descend from
// it.
std::vector<pid_t> editorProcesses(pid_t helper) {
  std::vector<pid_t> all{helper};
  for (pid_t child : descendants(helper)) all.push_back(child);
  return all;
}

double cpuSeconds(const std::vector<pid_t>& pids) {
  long ticks = 0;
  for (pid_t pid : pids) ticks += cpuTicks(pid);
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// PSS splits shared pages among their users, so adding processes up does not count those pages
// several times.
double pssMebibytes(const std::vector<pid_t>& pids) {
  long kibibytes = 0;
  for (pid_t pid : pids) kibibytes += memoryOf(pid).pssKiB;
  return static_cast<double>(kibibytes) / 1024.0;
}

int distinctColours(const std::string& displayName, int x, int y, int width, int height) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) return 0;
  std::set<unsigned long> colours;
  if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap)) {
    // Every second pixel both ways is enough: 1240 by 120 needs 37200 reads instead of 148800.
    for (int j = 0; j < height; j += 2)
      for (int i = 0; i < width; i += 2) colours.insert(XGetPixel(image, i, j));
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return static_cast<int>(colours.size());
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Adding 0.5 before truncation picks the nearest rank: five values at p = 0.9 give 4.1, so index
  // 4.
  const double at = p * static_cast<double>(values.size() - 1) + 0.5;
  return values[std::min(values.size() - 1, static_cast<size_t>(at))];
}

std::string makeScratchFolders(const std::string& prefix) {
  std::string folder = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp writes the final name over the X's in place, so `folder` holds the real path
  // afterwards.
  if (!mkdtemp(folder.data())) return "";
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
    const std::string path = folder + "/" + name;
    fs::create_directories(path);
    setenv(name, path.c_str(), 1);
  }
  return folder;
}

bool alone() { return std::getenv("KELO_TEST_ALONE") != nullptr; }

bool runAlone(const std::vector<std::pair<std::string, std::string>>& env) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string self = "/proc/self/exe";
  std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) entries.emplace_back(*e);
  entries.emplace_back("KELO_TEST_ALONE=1");
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once `entries` is complete, since growing it could move the strings
  // they point into.
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = -1;
  if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
  int status = -1;
  if (waitpid(child, &status, 0) != child) return false;
  // A child ended by a signal has no exit status and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void EditorSession::SetUpTestSuite() {
  scratch = makeScratchFolders("kelo-editor-session");
  ASSERT_FALSE(scratch.empty());
  // Alone, a test runs on the display of the process that started it: one the test may kill
  // outright must leave no server of its own behind.
  if (alone() && std::getenv("DISPLAY") != nullptr) {
    displayInUse = std::getenv("DISPLAY");
    return;
  }
  display = std::make_unique<VirtualDisplay>("1920x1000x24");
  displayInUse = display->name();
  setenv("DISPLAY", displayInUse.c_str(), 1);
}

void EditorSession::TearDownTestSuite() {
  display.reset();
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
}

void EditorSession::newTrace() {
  // The number is shared by the suite's tests, so a later test does not reuse an earlier trace's
  // name.
  tracePath = scratch + "/trace-" + std::to_string(++traceNumber) + ".txt";
  setenv("KELO_EDITOR_TRACE", tracePath.c_str(), 1);
}

bool EditorSession::turnUntil(PluginHost& host, const std::function<bool()>& done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  auto nextLook = Clock::now();
  std::vector<float> left(EDITOR_BLOCK), right(EDITOR_BLOCK);
  while (Clock::now() < end) {
    host.idle();
    host.process(EDITOR_BLOCK, {}, nullptr, left.data(), right.data());
    if (Clock::now() < nextLook) continue;
    if (done()) return true;
    // The period runs from the end of the look, so a slow screen grab still leaves the loop time
    // to turn.
    nextLook = Clock::now() + LOOK_PERIOD;
  }
  // A last look catches a condition that came true after the previous one.
  return done();
}

void EditorSession::turnFor(PluginHost& host, double seconds) {
  turnUntil(host, [] { return false; }, seconds);
}

bool EditorSession::idleUntil(PluginHost& host, const std::function<bool()>& done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  // Unlike turnUntil, the first look waits one period, so the loop turns even if the condition
  // already holds.
  auto nextLook = Clock::now() + LOOK_PERIOD;
  while (Clock::now() < end) {
    host.idle();
    if (Clock::now() < nextLook) continue;
    if (done()) return true;
    nextLook = Clock::now() + LOOK_PERIOD;
  }
  return done();
}

bool EditorSession::pageSaidHello(PluginHost& host, int times) {
  // Counts over the whole current trace: a third editor opened without newTrace() needs times = 3,
  // or earlier hellos satisfy it at once.
  return turnUntil(host, [&] { return countContaining(trace(), "message plugin hello") >= times; });
}

}  // namespace kelo::hosts
