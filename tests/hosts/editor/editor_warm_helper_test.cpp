// The helper a closed editor leaves parked, with the real plug-in binary in
// our harness: the next editor of the process takes it and boots its own page
// in it; a parked helper ends with the host, and a child the host forks neither
// takes nor ends its parent's. The spare: the first activation of a process
// with a display starts one helper parked, which serves the first editor and
// ends with the host. (One is kept per plug-in binary and process:
// with one parked, a closing editor ends its helper, editor_end_to_end_test.cpp.)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "editor_session.h"
#include "process_facts.h"

namespace kelo::hosts {
namespace {

using WarmHelper = EditorSession;

bool allGone(const std::vector<pid_t>& pids, double seconds) {
  const auto start = Clock::now();
  while (secondsSince(start) < seconds) {
    bool gone = true;
    for (pid_t pid : pids) gone = gone && !processAlive(pid);
    if (gone) return true;
    usleep(20000);
  }
  return false;
}

TEST_P(WarmHelper, AClosedEditorsHelperServesTheNextEditorWithItsOwnPage) {
  auto first = openProduct(GetParam());
  ASSERT_TRUE(first->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*first));
  const pid_t helper = helperPids(trace()).back();
  first->closeEditor();
  EXPECT_EQ(countContaining(trace(), "helper parked " + std::to_string(helper)), 1);
  EXPECT_TRUE(processAlive(helper));
  EXPECT_EQ(first->lastEditorClose().childWindows, 0) << "a window left in the host's";

  // Parked: no window, no page, next to no work.
  const auto processes = editorProcesses(helper);
  turnFor(*first, 0.5);
  const double before = cpuSeconds(processes);
  turnFor(*first, 3.0);
  std::printf("[ measure ] %s: parked helper: %.2f %% of a core, %.0f MiB PSS (helper and web processes)\n",
              GetParam().c_str(), (cpuSeconds(processes) - before) / 3.0 * 100.0, pssMebibytes(processes));

  newTrace();
  auto second = openProduct(GetParam());
  ASSERT_TRUE(second->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*second));
  const auto lines = trace();
  EXPECT_EQ(countContaining(lines, "helper reused " + std::to_string(helper)), 1);
  EXPECT_EQ(countContaining(lines, "helper started "), 0);
  // The page booted anew in it: its first messages came again.
  EXPECT_EQ(countContaining(lines, "message setstate note 120 0"), 1);
  EXPECT_TRUE(turnUntil(*second, [&] { return distinctColours(displayName(), 0, 0, 1240, 120) >= 100; }))
      << "the page is not on the screen";
  second->closeEditor();
  EXPECT_TRUE(processAlive(helper)) << "parked again";
}

// Twenty editors in turn on one parked helper: each editor's page goes with it
// (its view is dropped when the helper parks), so the helper's processes do
// not grow with the editors they served.
TEST_P(WarmHelper, TwentyEditorsInTurnLeaveTheParkedHelpersMemoryAsItWas) {
  const auto cycle = [&](int n) {
    auto host = openProduct(GetParam());
    ASSERT_TRUE(host->openEditor(0, 0));
    ASSERT_TRUE(pageSaidHello(*host, n));
    turnFor(*host, 0.3);
    host->closeEditor();
  };
  for (int n = 1; n <= 3; ++n) cycle(n);
  const pid_t helper = helperPids(trace()).back();
  ASSERT_TRUE(processAlive(helper));
  usleep(1000 * 1000);  // the last page's memory given back
  const double before = pssMebibytes(editorProcesses(helper));
  for (int n = 4; n <= 23; ++n) cycle(n);
  ASSERT_EQ(helperPids(trace()).back(), helper) << "one helper served them all";
  usleep(1000 * 1000);
  const double after = pssMebibytes(editorProcesses(helper));
  std::printf("[ measure ] %s: parked helper after 3 editors %.0f MiB PSS, after 20 more %.0f MiB (%+.0f)\n",
              GetParam().c_str(), before, after, after - before);
  EXPECT_LT(after - before, 60.0) << "MiB grown over 20 editors";
}

// A host process killed outright: the parked helper's socket closes with it.
TEST_P(WarmHelper, AParkedHelperEndsWithTheHost) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t hostPid = fork();
  ASSERT_GE(hostPid, 0);
  if (hostPid == 0) {
    close(report[0]);
    auto host = openProduct(GetParam());
    if (!host->openEditor(0, 0) || !pageSaidHello(*host)) _exit(1);
    host->closeEditor();
    const auto pids = helperPids(trace());
    const pid_t parked = pids.empty() || !processAlive(pids.back()) ? 0 : pids.back();
    if (write(report[1], &parked, sizeof parked) < 0) _exit(1);
    for (;;) pause();
  }
  close(report[1]);
  pid_t parked = 0;
  const ssize_t got = read(report[0], &parked, sizeof parked);
  close(report[0]);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof parked));
  ASSERT_GT(parked, 0) << "no helper parked in the host";
  const auto processes = editorProcesses(parked);
  kill(hostPid, SIGKILL);
  waitpid(hostPid, nullptr, 0);
  EXPECT_TRUE(allGone(processes, 10.0)) << "the parked helper outlived its host";
}

// A child the host forks without exec holds a copy of everything, the parked
// helper's socket too: it starts a helper of its own, and its end leaves the
// parent's parked helper as it was.
TEST_P(WarmHelper, AForkedChildNeitherTakesNorEndsItsParentsParkedHelper) {
  auto host = openProduct(GetParam());
  ASSERT_TRUE(host->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*host));
  host->closeEditor();
  const pid_t parked = helperPids(trace()).back();
  ASSERT_TRUE(processAlive(parked));

  const std::string childTrace = scratch + "/forked-child-" + GetParam() + ".txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("KELO_EDITOR_TRACE", childTrace.c_str(), 1);
    tracePath = childTrace;
    auto own = openProduct(GetParam());
    const bool ok = own->openEditor(0, 0) && pageSaidHello(*own);
    own->closeEditor();
    own.reset();
    _exit(ok ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's editor did not come up";
  const auto childLines = readLines(childTrace);
  EXPECT_EQ(countContaining(childLines, "helper reused "), 0);
  ASSERT_EQ(countContaining(childLines, "helper started "), 1);
  // The child's own helper ends with the child (its socket closed); the parent's waits on.
  EXPECT_TRUE(allGone({helperPids(childLines)[0]}, 10.0));
  EXPECT_TRUE(processAlive(parked));

  newTrace();
  auto next = openProduct(GetParam());
  ASSERT_TRUE(next->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*next));
  EXPECT_EQ(countContaining(trace(), "helper reused " + std::to_string(parked)), 1);
  next->closeEditor();
}

// The helpers this process started, by name.
std::vector<pid_t> ourHelpers() {
  std::vector<pid_t> helpers;
  for (pid_t pid : descendants(getpid()))
    if (processName(pid) == "kelo-webview" && processAlive(pid)) helpers.push_back(pid);
  return helpers;
}

const char* otherFormat(const std::string& format) { return format == "VST3" ? "CLAP" : "VST3"; }

// The spare: the first activation in a process starts a helper parked, which
// the first editor takes. One per process, whichever binary asks first: more
// instances of either format start none.
TEST_P(WarmHelper, TheFirstActivationStartsOneSpareForTheFirstEditor) {
  if (!alone()) {
    EXPECT_TRUE(runAlone());
    return;
  }
  EXPECT_TRUE(ourHelpers().empty());
  auto first = openProduct(GetParam());
  ASSERT_EQ(ourHelpers().size(), 1u) << "a spare started at the activation";
  const pid_t spare = ourHelpers()[0];
  auto second = openProduct(GetParam());
  auto other = openProduct(otherFormat(GetParam()));
  turnFor(*first, 2.0);
  EXPECT_EQ(ourHelpers(), std::vector<pid_t>{spare}) << "one spare per process";

  // What it costs a host that never opens the editor: its start and warm-up, then
  // next to nothing while it waits.
  turnFor(*first, 6.0);
  const auto processes = editorProcesses(spare);
  const double started = cpuSeconds(processes);
  turnFor(*first, 3.0);
  std::printf("[ measure ] %s: spare helper: %.2f s of CPU to start and warm up, then %.2f %% of a core; "
              "%.0f MiB PSS (helper and web processes)\n",
              GetParam().c_str(), started, (cpuSeconds(processes) - started) / 3.0 * 100.0, pssMebibytes(processes));

  ASSERT_TRUE(second->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*second));
  const auto lines = trace();
  EXPECT_EQ(countContaining(lines, "helper reused " + std::to_string(spare)), 1);
  EXPECT_EQ(countContaining(lines, "helper started "), 0);
  EXPECT_EQ(countContaining(lines, "message plugin hello"), 1) << "the warm-up's page is never heard";
  EXPECT_TRUE(turnUntil(*second, [&] {
    return distinctColours(displayName(), 0, 0, 1240, 120) >= 100 && distinctColours(displayName(), 0, 160, 1240, 380) >= 100;
  })) << "the editor's page drawn";
  second->closeEditor();
  EXPECT_EQ(countContaining(trace(), "helper parked " + std::to_string(spare)), 1) << "parked as any helper";

  // The other binary's editor starts its own (its slot is empty); the spare stays spent.
  newTrace();
  ASSERT_TRUE(other->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*other));
  EXPECT_EQ(countContaining(trace(), "helper started "), 1);
  other->closeEditor();
}

// No display, no spare: a host without one (a render server, a scan) never gets one.
TEST_P(WarmHelper, AHostWithoutADisplayStartsNoSpare) {
  if (!alone()) {
    EXPECT_TRUE(runAlone());
    return;
  }
  unsetenv("DISPLAY");
  auto host = openProduct(GetParam());
  auto more = openProduct(GetParam());
  turnFor(*host, 1.0);
  EXPECT_TRUE(ourHelpers().empty());
}

// The spare ends with its host, killed outright, whether or not it had warmed up.
TEST_P(WarmHelper, ASpareEndsWithTheHost) {
  constexpr const char* REPORT = "KELO_SPARE_REPORT";
  if (alone()) {
    auto host = openProduct(GetParam());
    const auto helpers = ourHelpers();
    if (helpers.size() != 1) _exit(1);
    turnFor(*host, std::atof(std::getenv("KELO_SPARE_WAIT")));
    std::ofstream(std::getenv(REPORT)) << helpers[0] << "\n";
    for (;;) pause();
  }
  for (const double wait : {0.0, 4.0}) {
    const std::string report = scratch + "/spare-" + GetParam() + ".txt";
    std::remove(report.c_str());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(runAlone({{REPORT, report}, {"KELO_SPARE_WAIT", std::to_string(wait)}}) ? 0 : 1);
    // The host is the fork's one child: this program again, alone.
    pid_t spare = 0;
    const auto start = Clock::now();
    while (spare == 0 && secondsSince(start) < 30) {
      std::ifstream(report) >> spare;
      usleep(20000);
    }
    ASSERT_GT(spare, 0) << "no spare reported";
    const auto processes = editorProcesses(spare);
    const auto below = descendants(child);
    ASSERT_FALSE(below.empty());
    const pid_t host = below.front();
    ASSERT_NE(std::find(below.begin(), below.end(), spare), below.end());
    kill(host, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(allGone(processes, 10.0)) << "the spare outlived its host (after " << wait << " s)";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WarmHelper, testing::Values("VST3", "CLAP"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace kelo::hosts
