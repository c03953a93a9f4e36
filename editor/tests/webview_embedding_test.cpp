// The real helper embedded into a window the test makes, showing the real page under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "webview_test_support.hpp"

namespace kelo::test {
namespace {

// Used for the host's window and for the size the helper is started with, so the two agree from
// the start.
constexpr int kWidth = 1000, kHeight = 640;

// The engine's WebAssembly module as the page carries it: Base64 of "\0asm..." in a string.
std::string engineModuleBase64() {
  std::string page = readFile(pagePath());
  // The search includes the opening quote, which the + 1 below skips. Base64 has no quote
  // character, so the next one ends the module. A page without a module gives an empty string,
  // which the caller checks for.
  size_t start = page.find("\"AGFzbQ");
  if (start == std::string::npos) return {};
  size_t end = page.find('"', start + 1);
  return page.substr(start + 1, end - start - 1);
}

// Captures the whole root window with ImageMagick's import, which has to be installed. A failed
// capture marks the test as failed but lets it run on.
void screenshot(const std::string& name) {
  std::string path = std::string(KELO_SCREENSHOT_DIR) + "/" + name;
  std::string command = "import -window root " + path;
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::printf("[ screen   ] %s\n", path.c_str());
}

// Each test gets its own host window and helper process, already past "ready". Opening the page is
// left to the tests, so that the time to "ready" can be taken apart from the time to load.
class Embedded : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<HostWindow>(kWidth, kHeight);
    ASSERT_TRUE(editor.start(host->window(), kWidth, kHeight)) << editor.error;
    ASSERT_TRUE(editor.waitFor("ready", "")) << "no ready from the helper";
  }

  // The helper's window: the one child of the host's window.
  Window helperWindow() {
    // Anything but exactly one child gives 0, so a missing window and a surplus one both fail the
    // callers' checks.
    auto children = host->children();
    return children.size() == 1 ? children[0] : 0;
  }

  // Looks every 5 ms for up to ten seconds, since the helper resizes in its own process. Lines
  // that arrive meanwhile are read and thrown away, so a test must not wait afterwards for a
  // message that could have come during this call.
  bool waitSize(Window window, int width, int height) {
    auto start = Clock::now();
    while (host->size(window) != std::make_pair(width, height)) {
      if (secondsSince(start) > 10) return false;
      editor.process.poll([](auto, auto) {});
      usleep(5000);
    }
    return true;
  }

  // Members are destroyed in reverse order, so the editor goes before the host window its helper
  // is embedded in.
  std::unique_ptr<HostWindow> host;
  Editor editor;
};

TEST_F(Embedded, ShowsThePageInsideTheHostWindow) {
  // Taken before openPage(), so it covers only the start and the wait in SetUp.
  double ready = secondsSince(editor.started);
  ASSERT_TRUE(editor.openPage());
  double loadedAndHello = secondsSince(editor.started);
  report("start to ready", ready, "s");
  report("start to loaded and hello", loadedAndHello, "s");

  Window child = helperWindow();
  ASSERT_NE(child, 0u) << "the helper's window is not a child of the host's";
  EXPECT_TRUE(waitSize(child, kWidth, kHeight));

  // The view's document is the page from memory, and the page's engine module runs there.
  EXPECT_EQ(editor.evaluate("document.URL"), "kelo://editor/");
  std::string module = engineModuleBase64();
  ASSERT_FALSE(module.empty()) << "no engine module in the page";
  // Decodes the module in the page, instantiates it without imports, runs its init and posts the
  // type of one export. Instantiation is asynchronous, so the result comes back as a message. The
  // error branch posts too, with a text that does not match the one awaited.
  editor.process.send(
      "script",
      "(async () => { const bytes = Uint8Array.from(atob('" + module +
          "'), (c) => c.charCodeAt(0));"
          " const { instance } = await WebAssembly.instantiate(bytes, {});"
          " instance.exports.init(48000, 0); return typeof instance.exports.generatePattern; })()"
          ".then((t) => postMessage('plugin engine ' + t), (e) => postMessage('plugin engine ' + "
          "e))");
  EXPECT_TRUE(editor.waitFor("message", "plugin engine function"));

  // Screenshots to look at: the panel as it opens, and the Rhythm page, whose patterns come from
  // the page's engine module.
  usleep(500000);
  screenshot("editor-screenshot.png");
  // The button is found by its visible label, so renaming it in the page means changing this line.
  // With no match the ?. skips the click, and only the picture would show it.
  editor.process.send("script",
                      "[...document.querySelectorAll('button')]"
                      ".find((b) => b.textContent.trim() === 'Rhythm')?.click()");
  ASSERT_TRUE(editor.ping("after the click"));
  usleep(800000);
  screenshot("editor-screenshot-rhythm.png");
}

TEST_F(Embedded, FollowsTheParentsSizeAndSizeLines) {
  ASSERT_TRUE(editor.openPage());
  Window child = helperWindow();
  ASSERT_NE(child, 0u);
  // The sizes grow, shrink and grow again, so following the parent in one direction only is not
  // enough.
  const std::vector<std::pair<int, int>> parentSizes = {{1200, 800}, {640, 400}, {900, 700}};
  for (auto [width, height] : parentSizes) {
    host->resize(width, height);
    EXPECT_TRUE(waitSize(child, width, height))
        << "after the parent went to " << width << "x" << height;
  }
  // The parent is still 900x700 here, so a child of 720x480 can only come from the size line.
  editor.process.send("size", "720 480");
  EXPECT_TRUE(waitSize(child, 720, 480)) << "after a size line";
  // Nonsense sizes change nothing.
  for (const char* bad : {"0 0", "-5 10", "abc", "100000 100000", "720"}) {
    editor.process.send("size", bad);
  }
  // The answer shows that the helper has got past the bad lines sent before the ping. Comparing
  // the size earlier could pass merely because they had not been read yet.
  ASSERT_TRUE(editor.ping("after bad sizes"));
  EXPECT_EQ(host->size(child), std::make_pair(720, 480));
}

TEST_F(Embedded, GlueFunctionsPostTheFrameworkTexts) {
  ASSERT_TRUE(editor.openPage());
  struct Case {
    const char* script;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"editParameter(7, true)", "editparam 7 1"},
      {"editParameter(7, false)", "editparam 7 0"},
      {"setParameterValue(7, 0.5)", "setparam 7 0.5"},
      {"setState('note', '36 0.9')", "setstate note 36 0.9"},
      {"requestStateFile('pad3')", "reqstatefile pad3"},
      {"sendNote(0, 36, 100)", "sendnote 0 36 100"},
      {"postMessage('plugin open https://dunmere.com/help')",
       "plugin open https://dunmere.com/help"},
      {"postMessage('two\\nlines \\\\ and \\r')", "two\nlines \\ and \r"},
  };
  for (const auto& c : cases) {
    editor.process.send("script", c.script);
    EXPECT_TRUE(editor.waitFor("message", c.message, 10)) << c.script;
  }
}

TEST_F(Embedded, NeverLeavesThePage) {
  ASSERT_TRUE(editor.openPage());
  const std::vector<const char*> attempts = {
      "location.href = 'https://example.org/'",
      "window.open('https://example.org/popup')",
      "location.assign('file:///etc/passwd')",
      "location.href = 'kelo://editor/other'",
      "(() => { const a = document.createElement('a'); a.href = 'https://example.org/link';"
      " document.body.append(a); a.click(); })()",
      "(() => { const f = document.createElement('iframe'); f.src = 'https://example.org/frame';"
      " document.body.append(f); })()",
  };
  // The attempts are sent without waiting for each other. The pause after them gives a navigation
  // time to take effect, as an immediate check could still find the old document.
  for (const char* attempt : attempts) editor.process.send("script", attempt);
  usleep(500000);
  ASSERT_TRUE(editor.ping("still here")) << "the page stopped answering";
  EXPECT_EQ(editor.evaluate("document.URL"), "kelo://editor/");
  // A reload would end at the same address, so the URL alone proves too little. The page says
  // hello when it boots, and a second hello or a second "loaded" would give a restart away.
  EXPECT_EQ(std::count_if(editor.lines.begin(), editor.lines.end(),
                          [](const Line& l) { return l.second == "plugin hello"; }),
            1)
      << "the page booted again";
  EXPECT_EQ(std::count(editor.lines.begin(), editor.lines.end(), Line("loaded", "")), 1);
}

TEST_F(Embedded, ScriptRoundTrip) {
  ASSERT_TRUE(editor.openPage());
  std::vector<double> millis;
  for (int i = 0; i < 200; ++i) {
    auto start = Clock::now();
    // Each ping has its own text, so a late answer to an earlier one cannot be taken for this one.
    ASSERT_TRUE(editor.ping("ping " + std::to_string(i)));
    millis.push_back(secondsSince(start) * 1000);
  }
  // The picks below need sorted values: of 200, index 100 is the upper of the two middle ones, and
  // index 197 has only two above it. The times are reported, not checked, so a slow machine does
  // not fail the test.
  std::sort(millis.begin(), millis.end());
  report("script round trip mean", std::accumulate(millis.begin(), millis.end(), 0.0) / 200, "ms");
  report("script round trip median", millis[100], "ms");
  report("script round trip p99", millis[197], "ms");
}

// A standalone's window: a top-level of its own, and closing it is reported.
TEST(TopLevel, ShowsATitledWindowAndReportsItsClosing) {
  Editor editor;
  // Parent 0 asks for a window of its own instead of an embedded one.
  ASSERT_TRUE(editor.start(0, 800, 500)) << editor.error;
  ASSERT_TRUE(editor.waitFor("ready", ""));
  // This window is needed only for its display connection and its size query.
  HostWindow probe(10, 10, 1500, 950);
  Display* display = probe.display();
  Window root = DefaultRootWindow(display), parent = 0, *list = nullptr;
  unsigned count = 0;
  Window kelo = 0;
  // Lists only the direct children of the root. Under a window manager that puts windows into
  // frames, the titled window would sit one level deeper and not be found.
  XQueryTree(display, root, &root, &parent, &list, &count);
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    if (XFetchName(display, list[i], &name) && name) {
      if (std::string(name) == "Kelo") kelo = list[i];
      // Xlib allocates each name, and the list freed after the loop, so the caller has to release
      // both.
      XFree(name);
    }
  }
  XFree(list);
  ASSERT_NE(kelo, 0u) << "no top-level window titled Kelo";
  EXPECT_EQ(probe.size(kelo), std::make_pair(800, 500));

  // What a window manager sends when the user closes the window.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = kelo;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 means the data is read as longs: first the protocol's atom, then a timestamp.
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window, which is the helper.
  XSendEvent(display, kelo, False, NoEventMask, &event);
  // Pushes the request out of Xlib's buffer; otherwise it could stay there while the test waits
  // for "closed".
  XSync(display, False);
  EXPECT_TRUE(editor.waitFor("closed", ""));
  EXPECT_TRUE(editor.waitGone(10)) << "the helper did not exit after its window closed";
}

}  // namespace
}  // namespace kelo::test
