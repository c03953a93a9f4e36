// A file dragged out of the editor lands in another program's window: the pointer is driven
// through XTest as a user's hand would, from a press in the editor to a release over the target.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// clang-format off
#include "webview_test_support.hpp"
#include <X11/extensions/XTest.h>
// clang-format on

extern char** environ;

namespace kelo::test {
namespace {

// The drop target program, its output read line by line.
class DropTarget {
 public:
  DropTarget(int x, int y, int width, int height) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args = {KELO_DROP_TARGET, std::to_string(x), std::to_string(y),
                                     std::to_string(width), std::to_string(height)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid_, KELO_DROP_TARGET, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~DropTarget() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    close(out_);
  }

  // Waits for a printed line starting with `prefix`.
  std::optional<std::string> waitLine(const std::string& prefix, double seconds) {
    auto start = Clock::now();
    for (;;) {
      char chunk[4096];
      ssize_t n;
      while ((n = read(out_, chunk, sizeof chunk)) > 0) text_.append(chunk, size_t(n));
      size_t at = 0, end;
      while ((end = text_.find('\n', at)) != std::string::npos) {
        std::string line = text_.substr(at, end - at);
        at = end + 1;
        if (line.starts_with(prefix)) {
          text_.erase(0, at);
          return line;
        }
      }
      if (secondsSince(start) > seconds) return std::nullopt;
      usleep(10000);
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string text_;
};

class Drag : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<HostWindow>(800, 500);
    ASSERT_TRUE(editor.start(host->window(), 800, 500)) << editor.error;
    ASSERT_TRUE(editor.waitFor("ready", ""));
    ASSERT_TRUE(editor.openPage());
    file = ::testing::TempDir() + "kelo drag #1 \xc3\xa9.mid";
    close(open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644));
    display = host->display();
  }
  void TearDown() override { unlink(file.c_str()); }

  void moveTo(int x, int y) {
    XTestFakeMotionEvent(display, 0, x, y, CurrentTime);
    XSync(display, False);
  }
  void button(bool down) {
    XTestFakeButtonEvent(display, 1, down, CurrentTime);
    XSync(display, False);
  }
  // Moves in small steps, letting both programs answer each motion, as a hand would.
  void glide(int fromX, int fromY, int toX, int toY) {
    constexpr int kSteps = 30;
    for (int i = 1; i <= kSteps; ++i) {
      moveTo(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
      usleep(15000);
      editor.process.poll([this](auto c, auto p) { editor.lines.emplace_back(c, p); });
    }
  }
  // A ping answered after the drag line means the helper has handled that line.
  void startDrag() {
    editor.process.send("drag", file);
    ASSERT_TRUE(editor.ping("drag sent"));
  }

  std::unique_ptr<HostWindow> host;
  Editor editor;
  std::string file;
  Display* display = nullptr;
};

TEST_F(Drag, DroppedOnAnotherProgramsWindow) {
  DropTarget target(1000, 100, 400, 300);
  ASSERT_TRUE(target.waitLine("mapped", 10));
  moveTo(400, 250);
  button(true);
  startDrag();
  glide(400, 250, 1200, 250);
  button(false);
  auto dropped = target.waitLine("dropped ", 10);
  ASSERT_TRUE(dropped) << "nothing arrived at the drop target";
  char* expected = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  EXPECT_EQ(*dropped, std::string("dropped ") + expected);
  g_free(expected);
  EXPECT_TRUE(editor.waitFor("dragend", "1"));
}

TEST_F(Drag, ReleasedWhereNothingTakesItIsCancelled) {
  moveTo(400, 250);
  button(true);
  startDrag();
  glide(400, 250, 1200, 800);  // the bare root window
  button(false);
  EXPECT_TRUE(editor.waitFor("dragend", "0"));
}

TEST_F(Drag, OneDragAtATime) {
  moveTo(400, 250);
  button(true);
  startDrag();
  editor.process.send("drag", file);
  EXPECT_TRUE(editor.waitFor("dragend", "0")) << "the second request is refused at once";
  glide(400, 250, 1200, 800);
  button(false);
  EXPECT_TRUE(editor.waitFor("dragend", "0"));
}

// With no button held the drag still starts; it follows the pointer and ends at the next
// release of button 1, here a click over the drop target.
TEST_F(Drag, StartedWithoutAButtonHeldEndsAtTheNextClick) {
  DropTarget target(1000, 100, 400, 300);
  ASSERT_TRUE(target.waitLine("mapped", 10));
  moveTo(400, 250);
  startDrag();
  glide(400, 250, 1200, 250);
  button(true);
  usleep(50000);
  button(false);
  auto dropped = target.waitLine("dropped ", 5);
  Line end;
  bool ended = editor.waitFor([](const Line& l) { return l.first == "dragend"; }, 5, &end);
  std::printf("[ observed ] without a button held: %s, %s\n",
              dropped ? dropped->c_str() : "nothing dropped",
              ended ? ("dragend " + end.second).c_str() : "no dragend");
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace kelo::test
