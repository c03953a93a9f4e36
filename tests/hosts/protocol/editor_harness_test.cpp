// The harness opening the built plug-in's editor as Linux hosts do, on an Xvfb
// server of the test's own: the editor's window appears inside the harness
// window at the size the plug-in asks for, and closing leaves nothing behind
// (no window in ours, no timer, no reference on the host's objects). Without a
// display there is no editor and the rest of the host keeps working.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plugin_host.h"
#include "virtual_display.h"

// Last: Xlib's macros (Bool, None, Status) would rename names in the headers above.
#include <X11/Xlib.h>

namespace kelo::hosts {
namespace {

constexpr double RATE = 48000.0;
constexpr int BLOCK = 512;
constexpr uint32_t EDITOR_WIDTH = 1240, EDITOR_HEIGHT = 860;
// How long the loop turns while waiting for the editor's window (a bound on
// the wait, not a measured time).
constexpr auto WINDOW_WAIT = std::chrono::seconds(5);

std::unique_ptr<PluginHost> openProduct(const std::string& format) {
  return format == "VST3" ? openVst3(KELO_VST3_BUNDLE, RATE, BLOCK) : openClap(KELO_CLAP_FILE, RATE, BLOCK);
}

// The test's own look at the display, on a connection of its own.
class Observer {
 public:
  explicit Observer(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
  ~Observer() {
    if (display) XCloseDisplay(display);
  }
  bool ok() const { return display != nullptr; }

  std::vector<Window> children(Window window) {
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, window, &root, &parent, &list, &count)) out.assign(list, list + count);
    if (list) XFree(list);
    return out;
  }
  std::vector<Window> topLevel() { return children(DefaultRootWindow(display)); }
  void size(Window window, unsigned& width, unsigned& height) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned border = 0, depth = 0;
    width = height = 0;
    XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
  }

 private:
  Display* display;
};

void renderBlock(PluginHost& host) {
  std::vector<float> left(BLOCK), right(BLOCK);
  host.process(BLOCK, {}, nullptr, left.data(), right.data());
}

// Turns the host's loop (and its audio, as a running host does) until the
// harness window holds a window of the plug-in's, or the wait is over.
size_t waitForEditorWindow(PluginHost& host, Observer& observer) {
  const auto end = std::chrono::steady_clock::now() + WINDOW_WAIT;
  size_t found = 0;
  while ((found = observer.children(host.editorWindow()).size()) == 0 && std::chrono::steady_clock::now() < end) {
    host.idle();
    renderBlock(host);
  }
  return found;
}

class EditorHarness : public testing::TestWithParam<std::string> {
 protected:
  // The editor and its helper keep files in the user's data, configuration and
  // cache folders: here, folders of the test's own.
  static void SetUpTestSuite() {
    char folder[] = "/tmp/kelo-editor-harness-XXXXXX";
    if (mkdtemp(folder)) {
      scratch = folder;
      for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const std::string path = scratch + "/" + name;
        std::filesystem::create_directories(path);
        setenv(name, path.c_str(), 1);
      }
    }
    try {
      server = std::make_unique<VirtualDisplay>();
    } catch (const std::exception& e) {
      serverProblem = e.what();
    }
  }
  static void TearDownTestSuite() {
    server.reset();
    std::error_code ignored;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
  }

  void SetUp() override {
    const char* previous = std::getenv("DISPLAY");
    hadDisplay = previous != nullptr;
    if (hadDisplay) previousDisplay = previous;
    ASSERT_TRUE(server) << serverProblem;
    setenv("DISPLAY", server->name().c_str(), 1);
  }
  void TearDown() override {
    if (hadDisplay) {
      setenv("DISPLAY", previousDisplay.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }

  // Opens the editor, waits for its window, checks size and placement, closes.
  void openAndClose(PluginHost& host, Observer& observer) {
    ASSERT_TRUE(host.openEditor(40, 30)) << "the plug-in has no editor, or refused to open it";
    EXPECT_TRUE(host.editorOpen());
    const Window window = host.editorWindow();
    ASSERT_NE(window, 0u);

    EXPECT_GE(waitForEditorWindow(host, observer), 1u) << "no window inside the harness window";
    uint32_t width = 0, height = 0;
    host.editorSize(width, height);
    EXPECT_EQ(width, EDITOR_WIDTH);
    EXPECT_EQ(height, EDITOR_HEIGHT);
    unsigned shownWidth = 0, shownHeight = 0;
    observer.size(window, shownWidth, shownHeight);
    EXPECT_EQ(shownWidth, width) << "the harness window follows the editor's size";
    EXPECT_EQ(shownHeight, height);

    host.closeEditor();
    EXPECT_FALSE(host.editorOpen());
    EXPECT_EQ(host.editorWindow(), 0u);
    const EditorCloseReport closed = host.lastEditorClose();
    EXPECT_EQ(closed.childWindows, 0) << "the plug-in's window outlived the editor";
    EXPECT_EQ(closed.timers, 0) << "timers left registered";
    EXPECT_EQ(closed.fdHandlers, 0) << "descriptor handlers left registered";
    EXPECT_EQ(closed.references, 0) << "references left on the host's frame";
    for (Window w : observer.topLevel()) EXPECT_NE(w, window) << "the harness window is still there";
  }

  static inline std::unique_ptr<VirtualDisplay> server;
  static inline std::string serverProblem;
  static inline std::string scratch;
  bool hadDisplay = false;
  std::string previousDisplay;
};

TEST_P(EditorHarness, OpensInsideTheHarnessWindowAndClosesClean) {
  Observer observer(server->name());
  ASSERT_TRUE(observer.ok());
  std::unique_ptr<PluginHost> host = openProduct(GetParam());
  openAndClose(*host, observer);
  // The host goes on without the editor.
  host->idle();
  renderBlock(*host);
}

TEST_P(EditorHarness, OpensAgainAfterClosing) {
  Observer observer(server->name());
  ASSERT_TRUE(observer.ok());
  std::unique_ptr<PluginHost> host = openProduct(GetParam());
  openAndClose(*host, observer);
  openAndClose(*host, observer);
}

TEST_P(EditorHarness, ClosesWithTheHost) {
  Observer observer(server->name());
  ASSERT_TRUE(observer.ok());
  Window window = 0;
  {
    std::unique_ptr<PluginHost> host = openProduct(GetParam());
    ASSERT_TRUE(host->openEditor());
    window = host->editorWindow();
    EXPECT_GE(waitForEditorWindow(*host, observer), 1u);
  }
  for (Window w : observer.topLevel()) EXPECT_NE(w, window);
}

TEST_P(EditorHarness, NoEditorWithoutADisplay) {
  unsetenv("DISPLAY");
  std::unique_ptr<PluginHost> host = openProduct(GetParam());
  EXPECT_FALSE(host->openEditor());
  EXPECT_FALSE(host->editorOpen());
  EXPECT_EQ(host->editorWindow(), 0u);
  uint32_t width = 1, height = 1;
  host->editorSize(width, height);
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(height, 0u);
  host->idle();
  host->closeEditor();
  EXPECT_TRUE(host->takeEditEvents().empty());
  renderBlock(*host);
  EXPECT_GT(host->parameterCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorHarness, testing::Values("VST3", "CLAP"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace kelo::hosts
