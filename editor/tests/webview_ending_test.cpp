// Every way the helper ends takes its WebKit processes with it and leaves nothing behind in the
// host: no child, no zombie, no descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "line_protocol.hpp"
#include "webview_test_support.hpp"

// Starts helpers under a parent window, ends them in different ways, and checks what is left in
// the process table and the descriptor table. Tests that check the WebKit processes record the
// tree while the helper still runs, because its descendants cannot be looked up from its pid once
// it has gone. They then trigger the ending and pass the recorded list to survivors(). The
// StartFailures tests cover helpers that cannot be started, helpers that stop on their own at
// startup, and a host whose standard streams are closed.
extern char** environ;

namespace kelo::test {
namespace {

std::string names(const std::vector<pid_t>& pids) {
  std::string text;
  for (pid_t pid : pids) text += std::to_string(pid) + ":" + processName(pid) + " ";
  return text;
}

// Waits until every process of `tree` has ended; the ones still alive otherwise.
std::vector<pid_t> survivors(const std::vector<pid_t>& tree, double seconds) {
  // The limit applies to each process in turn, so three stuck processes at 10 s each take about 30
  // s. With 0 there is practically no wait.
  for (pid_t pid : tree) waitProcessEnd(pid, seconds);
  std::vector<pid_t> alive;
  // Asks again after all the waits, so a process that outlasted its own wait but ended during a
  // later one is not counted.
  std::copy_if(tree.begin(), tree.end(), std::back_inserter(alive), processAlive);
  return alive;
}

class Ending : public ::testing::Test {
 protected:
  void SetUp() override { host = std::make_unique<HostWindow>(800, 500); }

  // A helper showing the page, so its WebKit processes are running.
  void startWithPage() {
    ASSERT_TRUE(editor.start(host->window(), 800, 500)) << editor.error;
    ASSERT_TRUE(editor.waitFor("ready", ""));
    ASSERT_TRUE(editor.openPage());
    tree = helperTree(editor.process.pid());
    std::printf("[ tree     ] %s\n", names(tree).c_str());
    // helperTree() includes the helper itself, so 2 means the helper and at least one descendant.
    ASSERT_GE(tree.size(), 2u) << "no WebKit process under the helper";
  }

  // Declared before the editor, so the editor is destroyed first, while this window's X connection
  // is still open.
  std::unique_ptr<HostWindow> host;
  Editor editor;
  std::vector<pid_t> tree;
};

TEST_F(Ending, QuitLine) {
  startWithPage();
  auto start = Clock::now();
  editor.process.send("quit");
  EXPECT_TRUE(editor.waitGone(10));
  // gtest evaluates the streamed part only on failure, so the second survivors() call names what
  // is still alive then.
  EXPECT_EQ(survivors(tree, 10), std::vector<pid_t>{}) << names(survivors(tree, 0));
  report("quit to all processes gone", secondsSince(start), "s");
  editor.process.stop();
  EXPECT_EQ(zombieChildren(), std::vector<pid_t>{});
}

TEST_F(Ending, DestroyingTheTransport) {
  pid_t helper = -1;
  auto start = Clock::now();
  {
    Editor local;
    ASSERT_TRUE(local.start(host->window(), 800, 500)) << local.error;
    ASSERT_TRUE(local.waitFor("ready", ""));
    ASSERT_TRUE(local.openPage());
    helper = local.process.pid();
    tree = helperTree(helper);
    ASSERT_GE(tree.size(), 2u);
    // Set as the last step in the scope, so the figure covers little more than the destructor.
    start = Clock::now();
  }
  report("destructor returned after", secondsSince(start), "s");
  // Checked without waiting: the helper must be gone when the destructor returns, while the WebKit
  // processes get time to follow.
  EXPECT_FALSE(processAlive(helper));
  EXPECT_EQ(survivors(tree, 10), std::vector<pid_t>{}) << names(survivors(tree, 0));
  EXPECT_EQ(zombieChildren(), std::vector<pid_t>{});
}

TEST_F(Ending, DestroyingTheParentWindow) {
  startWithPage();
  auto start = Clock::now();
  host->destroy();
  EXPECT_TRUE(editor.waitGone(10)) << "the helper outlived its parent window";
  EXPECT_EQ(survivors(tree, 10), std::vector<pid_t>{}) << names(survivors(tree, 0));
  report("parent destroyed to all processes gone", secondsSince(start), "s");
}

TEST_F(Ending, TheWebProcessCrashing) {
  startWithPage();
  // Linux cuts a process's short name to 15 characters, so the 16 of "WebKitWebProcess" lose the
  // last one. The prefix matches the cut and the full form.
  auto web = std::find_if(tree.begin(), tree.end(), [](pid_t pid) {
    return processName(pid).starts_with("WebKitWebProces");
  });
  ASSERT_NE(web, tree.end()) << names(tree);
  kill(*web, SIGKILL);
  // No quit is sent here: the helper has to report the crash as a line and then exit by itself.
  EXPECT_TRUE(editor.waitFor("error", "the web process ended"));
  EXPECT_TRUE(editor.waitGone(10));
  EXPECT_EQ(survivors(tree, 10), std::vector<pid_t>{}) << names(survivors(tree, 0));
}

// Closing the plug-in's end without a "quit", as when a host closes it: started by hand here,
// since WebViewProcess always says quit first.
TEST_F(Ending, ClosingTheSocket) {
  int fds[2];
  // Close-on-exec keeps the original descriptors out of the helper. A copy of fds[0] there would
  // hold the stream open, and closing it here would not bring the end of stream.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate does not carry the close-on-exec flag, so descriptor 3 survives the exec and
  // matches "--socket 3" below.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  std::string parent = std::to_string(host->window());
  std::string helper = helperPath();
  const char* argv[] = {helper.c_str(), "--socket", "3",       "--parent",
                        parent.c_str(), "--size",   "800x500", nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, helper.c_str(), &actions, nullptr, const_cast<char**>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  // With the test's copy of the helper's end closed, read() returns 0 if the helper dies, instead
  // of blocking for ever.
  close(fds[1]);

  std::string page = formatLine("page", readFile(pagePath()));
  ASSERT_EQ(write(fds[0], page.data(), page.size()), ssize_t(page.size()));
  LineReader reader;
  std::string command, payload;
  bool hello = false;
  char chunk[4096];
  while (!hello) {
    // A read may bring part of a line or several lines, so the bytes go through the reader and
    // every complete line is taken out.
    ssize_t n = read(fds[0], chunk, sizeof chunk);
    ASSERT_GT(n, 0) << "the helper went before the page said hello";
    reader.append(chunk, size_t(n));
    while (reader.next(command, payload)) hello = hello || payload == "plugin hello";
  }
  tree = helperTree(pid);
  ASSERT_GE(tree.size(), 2u);

  auto start = Clock::now();
  close(fds[0]);
  // On a timeout this stays -1, whose low seven bits are not zero, so WIFEXITED is false and the
  // check below fails.
  int status = -1;
  while (waitpid(pid, &status, WNOHANG) == 0 && secondsSince(start) < 10) usleep(5000);
  report("socket closed to helper exit", secondsSince(start), "s");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(survivors(tree, 10), std::vector<pid_t>{}) << names(survivors(tree, 0));
  // Reached with a live process only after a timeout; the comma puts both the kill and the reaping
  // under the condition.
  if (processAlive(pid)) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
}

// The host dies: it runs the transport in a child of this test that is killed outright.
TEST_F(Ending, KillingTheHost) {
  int report_[2];
  ASSERT_EQ(pipe(report_), 0);
  // The child gets only the window's id; an Xlib connection must not be used from both sides of a
  // fork.
  Window parent = host->window();
  pid_t fakeHost = fork();
  ASSERT_GE(fakeHost, 0);
  if (fakeHost == 0) {
    close(report_[0]);
    Editor inside;
    bool ok = inside.start(parent, 800, 500) && inside.waitFor("ready", "") && inside.openPage();
    // -1 tells the test that the start failed, so it does not wait for a pid that will not come.
    pid_t helper = ok ? inside.process.pid() : -1;
    (void)!write(report_[1], &helper, sizeof helper);
    // Stays here until SIGKILL, which runs no destructors, so the transport gets no chance to say
    // quit.
    for (;;) pause();
  }
  // Without this close, the read below would block for ever if the child died before writing.
  close(report_[1]);
  pid_t helper = -1;
  ASSERT_EQ(read(report_[0], &helper, sizeof helper), ssize_t(sizeof helper));
  close(report_[0]);
  ASSERT_GT(helper, 0) << "the helper did not start in the host";
  tree = helperTree(helper);
  std::printf("[ tree     ] %s\n", names(tree).c_str());
  ASSERT_GE(tree.size(), 2u);

  auto start = Clock::now();
  kill(fakeHost, SIGKILL);
  waitpid(fakeHost, nullptr, 0);
  // The helper is a grandchild of this test, so waitpid() cannot wait for it and its state is
  // polled.
  EXPECT_TRUE(waitProcessEnd(helper, 5)) << "the helper outlived its host";
  report("host killed to helper gone", secondsSince(start), "s");
  EXPECT_EQ(survivors(tree, 10), std::vector<pid_t>{}) << names(survivors(tree, 0));
  report("host killed to all processes gone", secondsSince(start), "s");
  for (pid_t pid : tree) {
    if (processAlive(pid)) kill(pid, SIGKILL);
  }
}

TEST_F(Ending, FiftyStartsAndStops) {
  // Counted after SetUp opened the window, so the X connection is in both counts and only what the
  // cycles leave makes a difference.
  int descriptors = openDescriptorCount();
  std::vector<pid_t> helpers;
  auto start = Clock::now();
  for (int i = 0; i < 50; ++i) {
    Editor cycle;
    ASSERT_TRUE(cycle.start(host->window(), 800, 500)) << cycle.error;
    cycle.process.send("page", "<!doctype html><title>cycle</title>");  // first, as the plug-in does
    helpers.push_back(cycle.process.pid());
    ASSERT_TRUE(cycle.waitFor("ready", "")) << "cycle " << i;
    cycle.process.stop();
    // Asked right after stop() with no wait: the helper's window must already be gone.
    EXPECT_TRUE(host->children().empty()) << "cycle " << i << " left a window in the parent";
  }
  report("start, ready and stop, mean of 50", secondsSince(start) / 50, "s");
  EXPECT_EQ(openDescriptorCount(), descriptors);
  EXPECT_EQ(zombieChildren(), std::vector<pid_t>{});
  std::vector<pid_t> alive;
  std::copy_if(helpers.begin(), helpers.end(), std::back_inserter(alive), processAlive);
  EXPECT_EQ(alive, std::vector<pid_t>{});
}

TEST(StartFailures, AHelperThatCannotRunIsReportedWithoutAChild) {
  std::string dir = ::testing::TempDir() + "/kelo-not-a-helper";
  mkdir(dir.c_str(), 0700);
  std::string plain = dir + "/plain-file";
  close(open(plain.c_str(), O_CREAT | O_WRONLY, 0644));
  int descriptors = openDescriptorCount();
  // Three ways to fail: no such file, a file without execute permission (0644), and a directory.
  for (const std::string& path : {std::string("/nonexistent/kelo-webview"), plain, dir}) {
    WebViewProcess process;
    std::string error;
    EXPECT_FALSE(process.start(path, 0, 800, 500, error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    EXPECT_FALSE(process.running());
    EXPECT_FALSE(process.poll([](auto, auto) {}));
    std::printf("[ error    ] %s\n", error.c_str());
  }
  EXPECT_EQ(openDescriptorCount(), descriptors);
  EXPECT_EQ(descendants(getpid()).size(), 1u) << "only Xvfb runs under the test";
}

// A host with standard input and error closed: the socket pair gets 0 and 2, so the child's end
// sits where the standard streams go.
TEST(StartFailures, NoneWhenTheHostHasClosedStandardStreams) {
  // Opened before the streams are closed, so that its X connection does not take descriptor 0 or
  // 2.
  HostWindow host(100, 100);
  int savedIn = dup(0), savedErr = dup(2);
  close(0);
  close(2);
  // Results are kept and checked after the streams are restored; an ASSERT in between would return
  // with 0 and 2 still closed.
  bool started = false, ready = false;
  size_t children = 0;
  {
    Editor editor;
    started = editor.start(host.window(), 100, 100);
    ready = started && editor.waitFor("ready", "");
    children = host.children().size();
  }
  // The editor is already destroyed, so these calls do not replace a descriptor it still uses.
  dup2(savedIn, 0);
  dup2(savedErr, 2);
  close(savedIn);
  close(savedErr);
  EXPECT_TRUE(started);
  EXPECT_TRUE(ready) << "the helper did not get its socket as 3";
  EXPECT_EQ(children, 1u);
}

TEST(StartFailures, TheHelperReportsWhatStopsIt) {
  HostWindow host(100, 100);
  struct Case {
    const char* what;
    const char* display;
    // 0x7ffffe is 8388606 in decimal, the form in which the expected error names it.
    uintptr_t parent;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"no X server", ":999", 0, "cannot open the X11 display"},
      {"a parent that does not exist", nullptr, 0x7ffffe,
       "the parent window 8388606 does not exist"},
  };
  // Copied into a string, because setenv() may invalidate the pointer getenv() returned.
  std::string display = std::getenv("DISPLAY");
  for (const auto& c : cases) {
    if (c.display) setenv("DISPLAY", c.display, 1);
    Editor editor;
    // The start itself succeeds in both cases; the failure arrives later as an "error" line from
    // the running helper.
    ASSERT_TRUE(editor.start(c.parent, 800, 500)) << editor.error;
    // Restored at once, so the next case starts from the real display; the running helper keeps
    // the environment it was given.
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_TRUE(editor.waitFor("error", c.error)) << c.what;
    EXPECT_TRUE(editor.waitGone(10)) << c.what;
  }
}

}  // namespace
}  // namespace kelo::test
