// The framework's editor class: an X11 child window of the host's window, the web
// view helper embedded into it, and KeloUI's logic between the two. The plug-in
// binary links no GTK: the page runs in the helper process, and the helper's
// window is reparented into ours.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "DistrhoUI.hpp"
#include "editor_framework.hpp"
#include "editor_trace.hpp"
#include "kelo_constants.h"
#include "kelo_ui.hpp"
#include "drag_file.hpp"
#include "links.hpp"
#include "page_document.hpp"
#include "parked_helper.hpp"
#include "webview_process.hpp"
#include "window_storage.hpp"

START_NAMESPACE_DISTRHO

namespace {

// The helper program lives beside the binary that holds this code: inside the
// VST3 and LV2 bundles, beside the CLAP file and beside the standalone program.
std::string helperPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&helperPath), &info) == 0 || info.dli_fname == nullptr) return {};
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  path = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  return path + "/kelo-webview";
}

constexpr unsigned long BACKGROUND = 0x16181d;  // the page's own background while it loads
constexpr unsigned long TEXT_COLOUR = 0xe6e6e6;
// A closed editor's helper waits this long for the next editor (parked_helper.hpp); parking
// takes a few milliseconds, and the host's thread waits no longer than this for it.
constexpr int PARKED_SECONDS = 600;
constexpr int PARK_WAIT_MILLIS = 300;

}  // namespace

class KeloEditor : public UI, private kelo::EditorFramework {
 public:
  KeloEditor()
      : UI(),  // DISTRHO_UI_DEFAULT_WIDTH × DISTRHO_UI_DEFAULT_HEIGHT, times the display's scale
        logic(*this, std::string(KELO_SITE) + "/", kelo::windowStorageFolder(), kelo::dragFolder()) {
    const uintptr_t parent = getParentWindowHandle();
    if (parent != 0) createChildWindow(parent);
    if (parent != 0 && child == 0) {
      problem = "The editor cannot open: no connection to the display.";
    } else if (child != 0 && kelo::takeParkedHelper(helper)) {
      // The page first: it loads while the window moves into ours.
      trace.line("helper reused " + std::to_string(helper.pid()));
      reusedNotReady = true;
      helper.send("page", kelo::pageDocument());
      helper.send("embed", std::to_string(child) + " " + std::to_string(getWidth()) + " " +
                               std::to_string(getHeight()));
    } else {
      startHelper();
    }
    if (!problem.empty()) std::fprintf(stderr, "Kelo: %s\n", problem.c_str());
    drawProblem();
  }

  ~KeloEditor() override {
    // A helper embedded in our window, whose page came up, is kept for the next editor: it
    // leaves our window before the window goes. Any other ends here.
    const int pid = helper.pid();
    if (child != 0 && helper.running() && logic.pageLoaded() &&
        kelo::parkHelper(helper, PARKED_SECONDS, PARK_WAIT_MILLIS)) {
      trace.line("helper parked " + std::to_string(pid));
    }
    helper.stop();
    if (display != nullptr) {
      if (child != 0) XDestroyWindow(display, child);
      XCloseDisplay(display);
    }
  }

 protected:
  // ---- the framework's calls into the editor ----

  void parameterChanged(uint32_t index, float value) override { logic.parameterChanged(index, value); }
  void programLoaded(uint32_t index) override { logic.programLoaded(index); }
  void stateChanged(const char* key, const char* value) override {
    logic.stateChanged(key != nullptr ? key : "", value != nullptr ? value : "");
  }

  void uiIdle() override {
    pollHelper();
    logic.uiIdle();
    handleWindowEvents();
  }

  // VST3 and CLAP hosts that watch descriptors call uiFileDescriptorReady as soon as the helper
  // has written, rather than at their next idle call (16 ms apart); LV2 and the standalone poll
  // from uiIdle alone. Once the helper has gone the socket is no longer watched (its end of
  // stream would keep it readable).
  int uiFileDescriptor() const override { return helper.fd(); }

  void uiFileDescriptorReady() override {
    pollHelper();
    logic.handleMessages();
  }

  uintptr_t getNativeWindowHandle() const noexcept override { return child; }

  void sizeChanged(uint width, uint height) override {
    UI::sizeChanged(width, height);
    if (display != nullptr && child != 0) {
      XResizeWindow(display, child, width, height);
      XFlush(display);
    }
    helper.send("size", std::to_string(width) + " " + std::to_string(height));
  }

  void visibilityChanged(bool visible) override {
    if (display == nullptr || child == 0) return;
    if (visible) XMapRaised(display, child);
    XFlush(display);
  }

 private:
  // ---- what the logic asks of the framework and the window ----

  void runScript(const std::string& script) override {
    trace.line("script " + script.substr(0, 200));
    helper.send("script", script);
  }
  void editParameter(uint32_t index, bool started) override {
    if (index < kParameterCount) UI::editParameter(index, started);
  }
  void setParameterValue(uint32_t index, float value) override {
    if (index < kParameterCount) UI::setParameterValue(index, value);
  }
  void setState(const std::string& key, const std::string& value) override {
    UI::setState(key.c_str(), value.c_str());
  }
  void sendNote(uint8_t channel, uint8_t note, uint8_t velocity) override {
    if (channel < 16 && note < 128 && velocity < 128) UI::sendNote(channel, note, velocity);
  }
  uint32_t windowWidth() const override { return getWidth(); }
  uint32_t windowHeight() const override { return getHeight(); }
  void resizeWindow(uint32_t width, uint32_t height) override { setSize(width, height); }
  void openAddress(const std::string& address) override { kelo::openInBrowser(address); }
  void startFileDrag(const std::string& path) override { helper.send("drag", path); }

  // ---- the helper ----

  void startHelper() {
    std::string error;
    if (!helper.start(helperPath(), child, getWidth(), getHeight(), error)) {
      problem = "The editor cannot show its page: " + error;
      return;
    }
    trace.line("helper started " + std::to_string(helper.pid()));
    helper.send("page", kelo::pageDocument());
  }

  void pollHelper() {
    if (!helper.running()) return;
    const bool alive = helper.poll([this](std::string_view command, std::string_view payload) {
      onHelperLine(command, payload);
    });
    if (!alive && reusedNotReady) {
      // The parked helper ended as we took it: a new one, as if none had been parked.
      reusedNotReady = false;
      helper.stop();
      problem.clear();
      startHelper();
      if (!problem.empty()) std::fprintf(stderr, "Kelo: %s\n", problem.c_str());
      drawProblem();
      return;
    }
    if (!alive && problem.empty() && !closedByUser) {
      problem = "The editor's web view stopped. Close and reopen the editor.";
      std::fprintf(stderr, "Kelo: %s\n", problem.c_str());
      drawProblem();
    }
  }

  void onHelperLine(std::string_view command, std::string_view payload) {
    if (command == "message") {
      trace.line("message " + std::string(payload.substr(0, 200)));
      logic.intake(std::string(payload));
    } else if (command == "dragend") {
      logic.dragEnded(payload == "1");
    } else if (command == "closed") {
      closedByUser = true;
      if (child == 0) hide();  // the standalone's own window: closing it ends the program
    } else if (command == "error") {
      problem = "The editor's web view failed: " + std::string(payload);
      std::fprintf(stderr, "Kelo: %s\n", problem.c_str());
      drawProblem();
    } else {
      if (command == "ready") reusedNotReady = false;
      trace.line(std::string(command));  // "ready", "loaded"
    }
  }

  // ---- our X11 window: the place the helper embeds into, and the one line that
  // says why the page is missing when it is ----

  void createChildWindow(uintptr_t parent) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BACKGROUND;
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    child = XCreateWindow(display, static_cast<Window>(parent), 0, 0, getWidth(), getHeight(), 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask,
                          &attributes);
    XMapWindow(display, child);
    // Made on the server before the helper hears of it: a parked helper embeds at once.
    XSync(display, False);
  }

  void handleWindowEvents() {
    if (display == nullptr) return;
    bool exposed = false;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == Expose && event.xexpose.count == 0) exposed = true;
    }
    if (exposed) drawProblem();
  }

  void drawProblem() {
    if (display == nullptr || child == 0 || problem.empty()) return;
    GC gc = XCreateGC(display, child, 0, nullptr);
    XSetForeground(display, gc, TEXT_COLOUR);
    XClearWindow(display, child);
    XDrawString(display, child, gc, 24, 40, problem.c_str(), static_cast<int>(problem.size()));
    XFreeGC(display, gc);
    XFlush(display);
  }

  static constexpr uint32_t kParameterCount = kelo::HOST_SIDE_COUNT + kelo::PARAM_COUNT;

  kelo::KeloUI logic;
  kelo::WebViewProcess helper;
  kelo::EditorTrace trace;
  Display* display = nullptr;
  Window child = 0;
  std::string problem;
  bool closedByUser = false;
  bool reusedNotReady = false;  // a parked helper taken, its window not shown in ours yet
};

UI* createUI() { return new KeloEditor(); }

END_NAMESPACE_DISTRHO

namespace kelo {

// An instance was activated: a host runs a session with it, and its editor may open. The first
// editor of the process then takes a spare helper that has started already and run the page once
// (parked_helper.hpp) instead of waiting a second or more for one to start. The standalone opens
// its own top-level window at once and never parks, so it has no use for one.
void prepareEditor() {
#if !defined(DISTRHO_PLUGIN_TARGET_JACK)
  // Asked once per binary and process: later activations (from whatever thread a host uses) touch
  // nothing but this flag.
  static std::atomic<bool> asked{false};
  if (asked.exchange(true)) return;
  startSpareHelper(DISTRHO::helperPath(), DISTRHO_UI_DEFAULT_WIDTH, DISTRHO_UI_DEFAULT_HEIGHT,
                   DISTRHO::PARKED_SECONDS, pageDocument());
#endif
}

}  // namespace kelo
