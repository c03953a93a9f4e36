// The helper parked between editors ("park", "embed"): its window leaves the parent and outlives
// it, it serves a new parent with a new page, and it ends after its time or when the process that
// started it has gone, even while a child of that process still holds the socket.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "webview_test_support.hpp"

namespace kelo::test {
namespace {

TEST(Parking, TheWindowLeavesItsParentAndServesANewOneWithANewPage) {
  auto first = std::make_unique<HostWindow>(800, 500);
  Editor editor;
  ASSERT_TRUE(editor.start(first->window(), 800, 500)) << editor.error;
  ASSERT_TRUE(editor.waitFor("ready", ""));
  ASSERT_TRUE(editor.openPage());
  ASSERT_EQ(first->children().size(), 1u);
  const auto webProcesses = descendants(editor.process.pid());

  editor.process.send("park", "60");
  ASSERT_TRUE(editor.waitFor("parked", ""));
  EXPECT_TRUE(first->children().empty()) << "the helper's window is still in the parent";
  first->destroy();
  EXPECT_FALSE(editor.waitGone(1.0)) << "a parked helper outlives the parent it left";

  HostWindow second(900, 600, 100, 50);
  editor.process.send("page", readFile(pagePath()));
  editor.process.send("embed", std::to_string(second.window()) + " 900 600");
  ASSERT_TRUE(editor.waitFor("ready", ""));
  bool loaded = false, hello = false;
  while (!loaded || !hello) {
    Line line;
    ASSERT_TRUE(editor.waitFor([](const Line&) { return true; }, 20, &line));
    loaded = loaded || line.first == "loaded";
    hello = hello || line == Line("message", "plugin hello");
  }
  const auto children = second.children();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(second.size(children[0]), std::make_pair(900, 600));
  EXPECT_EQ(descendants(editor.process.pid()), webProcesses) << "the same web process serves the new page";
  // It follows the new parent as before.
  second.resize(700, 450);
  const auto start = Clock::now();
  while (second.size(children[0]) != std::make_pair(700, 450) && secondsSince(start) < 10) editor.ping("resize");
  EXPECT_EQ(second.size(children[0]), std::make_pair(700, 450));
}

TEST(Parking, AnEmbedLineIsIgnoredUnlessParked) {
  HostWindow host(800, 500), other(300, 200, 820, 0);
  Editor editor;
  ASSERT_TRUE(editor.start(host.window(), 800, 500)) << editor.error;
  ASSERT_TRUE(editor.waitFor("ready", ""));
  ASSERT_TRUE(editor.openPage());
  editor.process.send("embed", std::to_string(other.window()) + " 300 200");
  ASSERT_TRUE(editor.ping("after embed"));
  EXPECT_EQ(host.children().size(), 1u);
  EXPECT_TRUE(other.children().empty());
}

TEST(Parking, AParkedHelperEndsAfterItsTime) {
  HostWindow host(800, 500);
  Editor editor;
  ASSERT_TRUE(editor.start(host.window(), 800, 500)) << editor.error;
  ASSERT_TRUE(editor.waitFor("ready", ""));
  ASSERT_TRUE(editor.openPage());
  const auto tree = helperTree(editor.process.pid());
  editor.process.send("park", "1");
  ASSERT_TRUE(editor.waitFor("parked", ""));
  const auto start = Clock::now();
  EXPECT_TRUE(editor.waitGone(10));
  report("parked for 1 s to gone", secondsSince(start), "s");
  EXPECT_TRUE(allEnded(tree, 10));
}

// The process that started the helper parks it, forks a child that keeps a copy of the socket,
// and exits: no end of stream reaches the helper, yet it ends.
TEST(Parking, AParkedHelperEndsWhenTheProcessThatStartedItHasGone) {
  HostWindow host(800, 500);
  int report_[2];
  ASSERT_EQ(pipe(report_), 0);
  const Window parent = host.window();
  const pid_t fakeHost = fork();
  ASSERT_GE(fakeHost, 0);
  if (fakeHost == 0) {
    close(report_[0]);
    Editor inside;
    const bool ok = inside.start(parent, 800, 500) && inside.waitFor("ready", "") && inside.openPage();
    inside.process.send("park", "600");
    const bool parked = ok && inside.waitFor("parked", "");
    pid_t pids[2] = {parked ? inside.process.pid() : -1, -1};
    pids[1] = fork();
    if (pids[1] == 0) {
      for (;;) pause();  // holds the socket
    }
    (void)!write(report_[1], pids, sizeof pids);
    _exit(0);
  }
  close(report_[1]);
  pid_t pids[2] = {-1, -1};
  ASSERT_EQ(read(report_[0], pids, sizeof pids), ssize_t(sizeof pids));
  close(report_[0]);
  waitpid(fakeHost, nullptr, 0);
  ASSERT_GT(pids[0], 0) << "the helper did not park in the fake host";
  ASSERT_GT(pids[1], 0);
  const auto tree = helperTree(pids[0]);
  const auto start = Clock::now();
  EXPECT_TRUE(allEnded(tree, 10)) << "the parked helper outlived the process that started it";
  report("starting process gone to parked helper gone", secondsSince(start), "s");
  kill(pids[1], SIGKILL);
  for (pid_t pid : tree)
    if (processAlive(pid)) kill(pid, SIGKILL);
}

}  // namespace
}  // namespace kelo::test
