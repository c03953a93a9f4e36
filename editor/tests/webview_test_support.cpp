#include "webview_test_support.hpp"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>


namespace kelo::test {
namespace {

// `micros` must stay below 1,000,000, because tv_nsec may not reach a full second. A signal can
// cut the nap short, which the callers' loops tolerate.
void nap(long micros) {
  timespec ts{0, micros * 1000};
  nanosleep(&ts, nullptr);
}

// One Xvfb for the whole test program, started before the first test.
class XvfbEnvironment : public ::testing::Environment {
 public:
  // Started here and not in a constructor, so that merely listing the tests starts no server.
  void SetUp() override { server_ = std::make_unique<Xvfb>(); }
  void TearDown() override { server_.reset(); }

 private:
  std::unique_ptr<Xvfb> server_;
};

// The initialiser does the work: it registers the environment before main runs, and gtest then
// owns the object.
[[maybe_unused]] auto* const xvfbEnvironment =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace

Xvfb::Xvfb() {
  setenv("DISPLAY", server_.name().c_str(), 1);
  std::printf("[ xvfb     ] DISPLAY=%s\n", server_.name().c_str());
}

HostWindow::HostWindow(int width, int height, int x, int y) {
  display_ = XOpenDisplay(nullptr);
  if (!display_) throw std::runtime_error("cannot open the display");
  int screen = DefaultScreen(display_);
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, unsigned(width),
                                unsigned(height), 0, BlackPixel(display_, screen), 0x202020);
  XStoreName(display_, window_, "host editor window");
  XMapWindow(display_, window_);
  // Waits until the server has handled the requests, so the window exists before its id goes to
  // another process.
  XSync(display_, False);
}

HostWindow::~HostWindow() {
  destroy();
  XCloseDisplay(display_);
}

std::vector<Window> HostWindow::children() const {
  Window root = 0, parent = 0, *list = nullptr;
  unsigned count = 0;
  std::vector<Window> result;
  // After destroy() the id is 0 and the result is empty, without asking the server.
  if (window_ && XQueryTree(display_, window_, &root, &parent, &list, &count)) {
    result.assign(list, list + count);
    XFree(list);
  }
  return result;
}

std::pair<int, int> HostWindow::size(Window window) const {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  return {attributes.width, attributes.height};
}

void HostWindow::resize(int width, int height) {
  XResizeWindow(display_, window_, unsigned(width), unsigned(height));
  XSync(display_, False);
}

void HostWindow::destroy() {
  if (!window_) return;
  XDestroyWindow(display_, window_);
  XSync(display_, False);
  // Marks the window as destroyed, so the destructor's own call does nothing after an explicit
  // one.
  window_ = 0;
}

bool Editor::start(uintptr_t parent, int width, int height) {
  // Taken before the launch, so figures measured from it include starting the process.
  started = Clock::now();
  return process.start(helperPath(), parent, uint32_t(width), uint32_t(height), error);
}

bool Editor::pollOnce() {
  // Once the transport has reported the end, it is not polled again.
  if (gone_) return false;
  gone_ = !process.poll([this](std::string_view command, std::string_view payload) {
    // Copied into strings, because the list outlives the views passed to the callback.
    lines.emplace_back(command, payload);
  });
  return !gone_;
}

bool Editor::waitFor(const std::function<bool(const Line&)>& match, double seconds, Line* found) {
  auto start = Clock::now();
  for (;;) {
    bool alive = pollOnce();
    // Lines passed over are consumed too: after "loaded", "ready", a wait for "ready" leaves
    // "loaded" out of reach of later waits.
    for (; seen_ < lines.size(); ++seen_) {
      if (match(lines[seen_])) {
        if (found) *found = lines[seen_];
        // The return skips the loop's own increment, so the matched line is stepped over here.
        ++seen_;
        return true;
      }
    }
    // Tested after the scan, so lines that came with the helper's end can still match and even a
    // limit of 0 polls once.
    if (!alive || secondsSince(start) > seconds) return false;
    nap(50);
  }
}

bool Editor::waitFor(const std::string& command, const std::string& payload, double seconds) {
  return waitFor([&](const Line& line) { return line.first == command && line.second == payload; },
                 seconds);
}

bool Editor::waitGone(double seconds) {
  auto start = Clock::now();
  // Lines that arrive meanwhile are stored without moving the cursor, so a later waitFor() can
  // still find them.
  while (pollOnce()) {
    if (secondsSince(start) > seconds) return false;
    nap(1000);
  }
  return true;
}

bool Editor::openPage() {
  process.send("page", readFile(pagePath()));
  // The page says hello from its boot script, before or after the load finishes.
  bool loaded = false, hello = false;
  // Both are waited for with one matcher, since waiting for one alone would consume the other if
  // it came first. The 20 s apply to each wait.
  while (!loaded || !hello) {
    Line line;
    auto either = [](const Line& l) {
      return l.first == "loaded" || (l.first == "message" && l.second == "plugin hello");
    };
    if (!waitFor(either, 20, &line)) return false;
    (line.first == "loaded" ? loaded : hello) = true;
  }
  return true;
}

bool Editor::ping(const std::string& token, double seconds) {
  // The token goes into a single-quoted script string, so it must contain no quote, backslash or
  // line break.
  process.send("script", "postMessage('plugin " + token + "')");
  return waitFor("message", "plugin " + token, seconds);
}

std::optional<std::string> Editor::evaluate(const std::string& expression, double seconds) {
  // The number tells this answer from a late one to an earlier call, and the space after it keeps
  // 1 from matching 12.
  std::string prefix = "plugin value " + std::to_string(++evaluations_) + " ";
  // The parentheses make an expression such as a ? b : c a single operand of the +.
  process.send("script", "postMessage('" + prefix + "' + (" + expression + "))");
  Line found;
  auto match = [&](const Line& l) { return l.first == "message" && l.second.starts_with(prefix); };
  if (!waitFor(match, seconds, &found)) return std::nullopt;
  return found.second.substr(prefix.size());
}

std::string helperPath() { return KELO_WEBVIEW_HELPER; }
std::string pagePath() { return KELO_PAGE_HTML; }

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool waitProcessEnd(pid_t pid, double seconds) {
  auto start = Clock::now();
  // Polls instead of using waitpid(), because the process need not be a child of the caller.
  while (processAlive(pid)) {
    if (secondsSince(start) > seconds) return false;
    nap(10000);
  }
  return true;
}

std::vector<pid_t> helperTree(pid_t helper) {
  std::vector<pid_t> tree = descendants(helper);
  // The helper comes last and is added in any case, so the result is never empty.
  tree.push_back(helper);
  return tree;
}

bool allEnded(const std::vector<pid_t>& tree, double seconds) {
  // Each process gets the full limit in turn; the second pass then judges all of them by their
  // state at the end.
  for (pid_t pid : tree) waitProcessEnd(pid, seconds);
  for (pid_t pid : tree)
    if (processAlive(pid)) return false;
  return true;
}

void report(const std::string& name, double value, const std::string& unit) {
  std::printf("[ measured ] %s = %.3f %s\n", name.c_str(), value, unit.c_str());
  ::testing::Test::RecordProperty(name, std::to_string(value) + " " + unit);
}

}  // namespace kelo::test
