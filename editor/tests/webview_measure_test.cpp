// Figures of the real helper with the real page, reported for the record; none is asserted.
#include <gtest/gtest.h>
#include <unistd.h>

#include "webview_test_support.hpp"

namespace kelo::test {
namespace {

// Drives a helper under a host window and prints startup times, memory, CPU use and the cost of a
// large page. measureTree() sums over the helper and its descendants, and a cost over time is the
// difference between two snapshots. The transport is polled during idle stretches too, as a host
// would do. Assertions stop a test only when a step did not happen, whatever the figures are.
struct TreeFigures {
  Memory memory;
  long ticks = 0;
  std::string each;
};

TreeFigures measureTree(pid_t helper) {
  TreeFigures figures;
  for (pid_t pid : helperTree(helper)) {
    Memory m = memoryOf(pid);
    figures.memory.rssKiB += m.rssKiB;
    // PSS divides shared pages among the processes using them, so its sum is fair; the RSS sum
    // counts such a page once per process.
    figures.memory.pssKiB += m.pssKiB;
    // Ticks accumulate over a process's life, so only the difference between two snapshots tells
    // the use in between.
    figures.ticks += cpuTicks(pid);
    figures.each += processName(pid) + " pss " + std::to_string(m.pssKiB / 1024) + " MiB, ";
  }
  return figures;
}

// Lines arrive at the pace of a host's idle calls: about 60 a second.
void idleFor(Editor& editor, double seconds) {
  auto start = Clock::now();
  while (secondsSince(start) < seconds) {
    editor.process.poll([&](auto c, auto p) { editor.lines.emplace_back(c, p); });
    usleep(16000);
  }
}

TEST(Measure, StartupMemoryAndIdleCpu) {
  HostWindow host(1000, 640);
  Editor editor;
  ASSERT_TRUE(editor.start(host.window(), 1000, 640)) << editor.error;
  // As the plug-in does: the page goes out at once, before the helper is ready.
  editor.process.send("page", readFile(pagePath()));
  double ready = 0, loaded = 0, hello = 0;
  // 0 means not seen yet. The three lines may come in any order, so every line is accepted and
  // timed as it arrives.
  while (ready == 0 || loaded == 0 || hello == 0) {
    Line line;
    ASSERT_TRUE(editor.waitFor([](const Line&) { return true; }, 20, &line));
    double now = secondsSince(editor.started);
    if (line.first == "ready") ready = now;
    if (line.first == "loaded") loaded = now;
    if (line == Line("message", "plugin hello")) hello = now;
  }
  report("start to ready", ready, "s");
  report("start to loaded", loaded, "s");
  report("start to first plugin hello", hello, "s");

  // Lets the work of loading settle, so that it does not count as idle CPU.
  idleFor(editor, 2);
  TreeFigures settled = measureTree(editor.process.pid());
  report("helper and WebKit processes RSS", settled.memory.rssKiB / 1024.0, "MiB");
  report("helper and WebKit processes PSS", settled.memory.pssKiB / 1024.0, "MiB");
  std::printf("[ memory   ] %s\n", settled.each.c_str());

  idleFor(editor, 10);
  TreeFigures after = measureTree(editor.process.pid());
  // At 100 ticks a second, 25 ticks are 0.25 s, which over 10 s is a share of 2.5 % of one core.
  double cpuSeconds = double(after.ticks - settled.ticks) / double(sysconf(_SC_CLK_TCK));
  report("idle CPU of helper and WebKit over 10 s", cpuSeconds, "s");
  report("idle CPU share", cpuSeconds / 10 * 100, "%");
}

TEST(Measure, MemoryAcrossManyMessages) {
  HostWindow host(1000, 640);
  Editor editor;
  ASSERT_TRUE(editor.start(host.window(), 1000, 640)) << editor.error;
  ASSERT_TRUE(editor.waitFor("ready", ""));
  ASSERT_TRUE(editor.openPage());
  pid_t helper = editor.process.pid();
  // Warms up first, so that one-time allocations are already in the baseline.
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(editor.ping("warm " + std::to_string(i)));
  Memory before = memoryOf(helper);
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 1000; ++i) {
      // The index runs from 0 to 199, so each is set five times in a round.
      editor.process.send("script", "setParameterValue(" + std::to_string(i % 200) + ", 0.5)");
    }
    // Sent last on the same stream, so its answer shows that the helper has read the round's lines
    // before memory is taken.
    ASSERT_TRUE(editor.ping("round " + std::to_string(round), 30));
    Memory now = memoryOf(helper);
    std::printf("[ memory   ] after %d messages more: helper RSS %+ld KiB\n", (round + 1) * 1000,
                now.rssKiB - before.rssKiB);
  }
  report("helper RSS change over 5000 messages", (memoryOf(helper).rssKiB - before.rssKiB) / 1024.0,
         "MiB");
}

// A page of several megabytes in one line, fed only by idle calls.
TEST(Measure, AFiveMegabytePage) {
  HostWindow host(1000, 640);
  Editor editor;
  ASSERT_TRUE(editor.start(host.window(), 1000, 640)) << editor.error;
  ASSERT_TRUE(editor.waitFor("ready", ""));
  std::string page = readFile(pagePath());
  // 5u << 20 is 5,242,880 characters, placed in an HTML comment so that they add size but no
  // content.
  std::string padding = "<!--" + std::string(5u << 20, 'k') + "-->";
  // 6 is the length of "<head>", so the padding goes directly behind the tag.
  page.insert(page.find("<head>") + 6, padding);
  auto start = Clock::now();
  editor.process.send("page", page);
  int idleCalls = 0;
  bool loaded = false;
  while (!loaded && secondsSince(start) < 30) {
    ++idleCalls;
    // Polls directly, since waitFor() naps only 50 microseconds between polls and would not show
    // the pace of idle calls.
    ASSERT_TRUE(editor.process.poll([&](auto c, auto) { loaded = loaded || c == "loaded"; }));
    if (!loaded) usleep(16000);
  }
  ASSERT_TRUE(loaded);
  report("5 MiB page: send to loaded", secondsSince(start), "s");
  report("5 MiB page: idle calls until loaded", idleCalls, "calls");
  ASSERT_TRUE(editor.ping("after the big page"));
}

}  // namespace
}  // namespace kelo::test
