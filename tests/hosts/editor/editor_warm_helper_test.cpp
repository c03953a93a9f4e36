// The helper a closed editor leaves parked, with the real plug-in binary in
// our harness: the next editor of the process takes it and boots its own page
// in it; a parked helper ends with the host, and a child the host forks neither
// takes nor ends its parent's. (One is kept per plug-in binary and process:
// with one parked, a closing editor ends its helper, editor_end_to_end_test.cpp.)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

INSTANTIATE_TEST_SUITE_P(Formats, WarmHelper, testing::Values("VST3", "CLAP"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace kelo::hosts
