// What the editor's latency and warm-helper tests share: the real plug-in in
// the harness on an Xvfb server of the suite's own, folders of their own for
// the editor's files, the editor's trace (KELO_EDITOR_TRACE) and the host's
// loop turned until something shows in it.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin_host.h"
#include "virtual_display.h"

namespace kelo::hosts {

using Clock = std::chrono::steady_clock;
inline constexpr int EDITOR_BLOCK = 256;  // frames per process call

// The built product (not the probe) in "VST3" or "CLAP".
std::unique_ptr<PluginHost> openProduct(const std::string& format);
double secondsSince(Clock::time_point start);

std::vector<std::string> readLines(const std::string& path);
int countContaining(const std::vector<std::string>& lines, const std::string& text);
// The time (seconds since that editor opened) of the first trace line holding
// `text` after the line at `from`; negative when there is none.
double traceSeconds(const std::vector<std::string>& lines, const std::string& text, size_t from = 0);
// The helper of each editor opened, in order: "helper started <pid>" and
// "helper reused <pid>" lines.
std::vector<pid_t> helperPids(const std::vector<std::string>& lines);
// The helper and the web engine's processes it started.
std::vector<pid_t> editorProcesses(pid_t helper);
// CPU time (user + system) the processes have used so far, in seconds; their
// proportional memory (PSS) in MiB.
double cpuSeconds(const std::vector<pid_t>& pids);
double pssMebibytes(const std::vector<pid_t>& pids);
// How many different colours the screen shows in a rectangle: a drawn page has
// hundreds, a window waiting for its first frame one or two.
int distinctColours(const std::string& displayName, int x, int y, int width, int height);
// A new folder under /tmp holding the editor's data, config, cache and
// temporary folders, which the environment now names (XDG_*, TMPDIR).
std::string makeScratchFolders(const std::string& prefix);
// The value at fraction p (0 to 1) of the sorted values.
double percentile(std::vector<double> values, double p);

// This test again, alone in a new process of this program (a host process whose
// plug-in binaries have done nothing yet), with `env` added; true when it passed.
// In that process alone() is true.
bool runAlone(const std::vector<std::pair<std::string, std::string>>& env = {});
bool alone();

class EditorSession : public testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override { newTrace(); }

  // The next editor's trace goes to a new file.
  void newTrace();
  std::vector<std::string> trace() const { return readLines(tracePath); }
  const std::string& displayName() const { return displayInUse; }

  // Turns the host's loop and its audio, as a running host does, until the
  // condition holds or the wait is over. The condition (reading the trace,
  // grabbing the screen) is looked at every few milliseconds only, so that the
  // loop keeps a host's pace.
  bool turnUntil(PluginHost& host, const std::function<bool()>& done, double seconds = PAGE_WAIT);
  void turnFor(PluginHost& host, double seconds);
  // The user interface thread alone (a host's audio runs on a thread of its own).
  bool idleUntil(PluginHost& host, const std::function<bool()>& done, double seconds = PAGE_WAIT);
  bool pageSaidHello(PluginHost& host, int times = 1);

  // A bound on waits (never a measured time): a cold editor boots in about a second.
  static constexpr double PAGE_WAIT = 30.0;

  static inline std::string scratch;
  static inline std::unique_ptr<VirtualDisplay> display;  // none alone(): the caller's is used
  static inline std::string displayInUse;
  static inline int traceNumber = 0;
  std::string tracePath;
};

}  // namespace kelo::hosts
