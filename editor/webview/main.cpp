// kelo-webview: the plug-in's editor page in a web view, in a process of its own so the plug-in
// links no GTK. See README.md beside this file; the wire is described in ../README.md.
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "arguments.hpp"
#include "channel.hpp"
#include "embedding.hpp"
#include "file_drag.hpp"
#include "line_protocol.hpp"
#include "page_view.hpp"

namespace kelo {
namespace {

// Descriptors a host leaked without close-on-exec would otherwise stay open here (and in
// WebKit's processes) for as long as the editor is open.
void closeInheritedDescriptors(int keep) {
  if (keep > 3) close_range(3, unsigned(keep) - 1, 0);
  close_range(unsigned(keep) + 1, ~0u, 0);
}

// Before the main loop exists.
void reportEarly(int fd, const std::string& text) {
  std::string line = formatLine("error", text);
  (void)!send(fd, line.data(), line.size(), MSG_NOSIGNAL);
}

// Signals may ask for the end again while the window is taken down after the loop.
void quitLoop() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

// What a parked helper shows instead of the page: nothing of the last editor stays in memory or
// runs, and the web process stays, ready for the next page.
constexpr const char* kParkedDocument =
    "<!doctype html><meta charset=utf-8><style>html{background:#16181d}</style>";
// How long a parked helper waits for an editor to take it, unless the "park" line says.
constexpr guint kParkedSecondsDefault = 600;

class Helper {
 public:
  Helper(const HelperArguments& args, bool debug)
      : args_(args), embeddable_(args.parent != 0 || args.parked != 0), startedBy_(getppid()) {
    channel_ = std::make_unique<Channel>(
        args.socket, [this](const std::string& c, const std::string& p) { onLine(c, p); },
        [this] { stop(); });
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), int(args.width), int(args.height));
    view_ = createPageView(
        {.message =
             [this](std::string_view text) {
               if (!warming_) channel_->send("message", text);
             },
         .loaded =
             [this] {
               if (warming_) {
                 // Not from within the view's own signal: the view goes.
                 if (warmedSwap_ == 0) warmedSwap_ = g_idle_add(onWarmed, this);
               } else if (!showingParkedDocument_) {
                 channel_->send("loaded");
               }
             },
         .failed = [this](const std::string& reason) { fail(reason); }},
        debug);
    gtk_container_add(GTK_CONTAINER(window_), view_);
    // GTK destroys a top-level whose X window went with the parent.
    g_signal_connect(window_, "destroy", G_CALLBACK(onDestroyed), this);
    drag_ = std::make_unique<FileDrag>(
        window_, [this](bool dropped) { channel_->send("dragend", dropped ? "1" : "0"); });
    if (embeddable_) gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  }

  // False when the window cannot be shown (the reason has been sent).
  bool show() {
    if (args_.parent != 0) return embed(args_.parent);
    gtk_window_set_title(GTK_WINDOW(window_), "Kelo");
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(window_, "map-event", G_CALLBACK(onMapped), this);
    gtk_widget_realize(window_);
    gtk_widget_show_all(window_);
    return true;
  }

  ~Helper() {
    stopParkedTimers();
    if (warmedSwap_ != 0) g_source_remove(warmedSwap_);
    if (window_) gtk_widget_destroy(window_);
  }

  // Handles what the plug-in sent until the page has arrived (it sends the page first, right
  // after starting us), for at most `seconds`: the web engine then starts its processes and
  // the page's load while the window is still being made and embedded.
  bool stopped() const { return closed_; }

  // Started parked (--parked): a spare that no editor has had yet, parked from the start as a
  // closed editor's helper is; its web process starts now with the parked document, so the first
  // editor to take it only loads its page.
  void startParked() {
    showingParkedDocument_ = true;
    loadPage(view_, kParkedDocument);
    enterParked(args_.parked);
  }

  void awaitPage(double seconds) {
    const gint64 until = g_get_monotonic_time() + gint64(seconds * 1e6);
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!pageReceived_ && !closed_ && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
  }

 private:
  void onLine(const std::string& command, const std::string& payload) {
    if (command == "script") {
      if (!warming_) runScript(view_, payload);
    } else if (command == "page") {
      if (warming_) endWarming();
      showingParkedDocument_ = false;
      loadPage(view_, payload);
      pageReceived_ = true;
    } else if (command == "warm") {
      warm(payload);
    } else if (command == "park") {
      park(payload);
    } else if (command == "embed") {
      embedAgain(payload);
    } else if (command == "size") {
      uint32_t width = 0, height = 0;
      if (parseSize(payload, ' ', width, height)) resize(int(width), int(height));
    } else if (command == "drag") {
      drag_->start(payload);
    } else if (command == "quit") {
      stop();
    }
  }

  // Into `parent` at 0,0, then shown; "ready" once mapped. False when the parent does not exist
  // (the reason has been sent).
  bool embed(unsigned long parent) {
    std::string error;
    installXErrorHandler(parent, [this] { fail("the parent window went away"); });
    if (!embedInto(window_, parent, error)) {
      channel_->send("error", error);
      return false;
    }
    watchParent(parent, {.resized = [this](int w, int h) { resize(w, h); },
                         .destroyed = [] { quitLoop(); }});
    g_signal_connect(window_, "map-event", G_CALLBACK(onMapped), this);
    gtk_widget_show_all(window_);
    return true;
  }

  // "park [seconds]": the editor closes and keeps us for the next one. The window leaves the
  // parent before the plug-in destroys it, and "parked" tells the plug-in it may. The view goes
  // with the editor's page: a new one in the same web process (kept busy with an empty
  // document) takes its place, so nothing of that editor is kept, run or shown again. A parked
  // helper ends after `seconds` (default kParkedSecondsDefault), and when the process that
  // started it has gone (a child that process forked may still hold the socket).
  void park(const std::string& payload) {
    // A window of its own is never parked; one gone with its parent cannot be.
    if (!embeddable_ || parked_ || window_ == nullptr) return;
    guint64 seconds = 0;
    if (!g_ascii_string_to_unsigned(payload.c_str(), 10, 1, 86400, &seconds, nullptr))
      seconds = kParkedSecondsDefault;
    gtk_widget_hide(window_);
    leaveParent(window_);
    replaceView();
    enterParked(guint(seconds));
  }

  // A new view in the same web process, showing the parked document, in place of the current
  // one (which goes with everything it held and drew).
  void replaceView() {
    GtkWidget* fresh = createRelatedPageView(view_);
    showingParkedDocument_ = true;
    loadPage(fresh, kParkedDocument);
    gtk_container_remove(GTK_CONTAINER(window_), view_);  // its last reference: destroyed
    view_ = fresh;
    gtk_container_add(GTK_CONTAINER(window_), view_);
  }

  // "warm <html>" (a spare no editor has taken yet): the page runs once, unseen and unheard (its
  // messages go nowhere, scripts are not run in it), so that the web process has parsed, styled,
  // laid out and compiled it; then a new view with the parked document replaces it. The first
  // editor's own page then boots as fast as in a helper that served an editor before.
  void warm(const std::string& html) {
    if (args_.parked == 0 || everEmbedded_ || !parked_ || warming_ || window_ == nullptr) return;
    warming_ = true;
    loadPage(view_, html);
  }

  // The warm-up's view goes (at its page's load, or at an editor's page, whichever comes first).
  void endWarming() {
    if (warmedSwap_ != 0) g_source_remove(warmedSwap_);
    warmedSwap_ = 0;
    warming_ = false;
    if (window_ != nullptr) replaceView();
  }

  static gboolean onWarmed(gpointer self) {
    auto* helper = static_cast<Helper*>(self);
    helper->warmedSwap_ = 0;
    if (helper->warming_) helper->endWarming();
    return G_SOURCE_REMOVE;
  }

  void enterParked(guint seconds) {
    parked_ = true;
    parkedTimeout_ = g_timeout_add_seconds(seconds, onParkedTooLong, this);
    hostCheck_ = g_timeout_add_seconds(1, onHostCheck, this);
    channel_->send("parked");
  }

  // "embed <parent> <width> <height>": a parked helper serves a new editor (its page comes in
  // a "page" line).
  void embedAgain(const std::string& payload) {
    const size_t blank = payload.find(' ');
    guint64 parent = 0;
    uint32_t width = 0, height = 0;
    if (!parked_ || window_ == nullptr || blank == std::string::npos ||
        !g_ascii_string_to_unsigned(payload.substr(0, blank).c_str(), 10, 1, G_MAXULONG, &parent, nullptr) ||
        !parseSize(payload.substr(blank + 1), ' ', width, height)) {
      return;
    }
    if (warming_) endWarming();  // never shown
    stopParkedTimers();
    parked_ = false;
    everEmbedded_ = true;
    resize(int(width), int(height));
    if (!embed((unsigned long)parent)) stop();
  }

  void stopParkedTimers() {
    if (parkedTimeout_) g_source_remove(parkedTimeout_);
    if (hostCheck_) g_source_remove(hostCheck_);
    parkedTimeout_ = hostCheck_ = 0;
  }

  static gboolean onParkedTooLong(gpointer self) {
    auto* helper = static_cast<Helper*>(self);
    helper->parkedTimeout_ = 0;
    helper->stop();
    return G_SOURCE_REMOVE;
  }

  static gboolean onHostCheck(gpointer self) {
    auto* helper = static_cast<Helper*>(self);
    if (getppid() == helper->startedBy_) return G_SOURCE_CONTINUE;
    helper->hostCheck_ = 0;
    helper->stop();
    return G_SOURCE_REMOVE;
  }

  void resize(int width, int height) {
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
    if (w != width || h != height) gtk_window_resize(GTK_WINDOW(window_), width, height);
  }

  void fail(const std::string& reason) {
    channel_->send("error", reason);
    stop();
  }

  // Ends the main loop, or keeps it from starting when we are not in it yet.
  void stop() {
    closed_ = true;
    quitLoop();
  }

  static gboolean onMapped(GtkWidget* window, GdkEvent*, gpointer self) {
    g_signal_handlers_disconnect_by_func(window, (gpointer)onMapped, self);
    static_cast<Helper*>(self)->channel_->send("ready");
    return FALSE;
  }

  static void onDestroyed(GtkWidget*, gpointer self) {
    static_cast<Helper*>(self)->window_ = nullptr;
    quitLoop();
  }

  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<Helper*>(self)->channel_->send("closed");
    quitLoop();
    return TRUE;
  }

  HelperArguments args_;
  const bool embeddable_;  // into an editor's window: now (--parent) or when one takes it (--parked)
  std::unique_ptr<Channel> channel_;
  GtkWidget* window_ = nullptr;
  GtkWidget* view_ = nullptr;
  std::unique_ptr<FileDrag> drag_;
  const pid_t startedBy_;
  bool pageReceived_ = false;
  bool closed_ = false;
  bool parked_ = false;
  bool showingParkedDocument_ = false;
  bool everEmbedded_ = false;
  bool warming_ = false;  // running the page unseen for a spare (see warm)
  guint warmedSwap_ = 0;
  guint parkedTimeout_ = 0;
  guint hostCheck_ = 0;
};

}  // namespace
}  // namespace kelo

int main(int argc, char** argv) {
  std::string error;
  auto args = kelo::parseArguments(argc, argv, error);
  if (!args) {
    std::fprintf(stderr, "kelo-webview: %s\n", error.c_str());
    return 2;
  }
  kelo::closeInheritedDescriptors(args->socket);

  // The window is embedded by X11 window id, whatever session the desktop runs.
  // Frames reach our window through shared memory rather than DMA-BUF: on an X server
  // without a GPU (and on some drivers) the DMA-BUF path keeps the page unpainted for
  // seconds after it has loaded (measured: 2-3 s under Xvfb; 0.1 s this way).
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    kelo::reportEarly(args->socket, "cannot open the X11 display");
    return 1;
  }
  const char* debug = std::getenv("KELO_WEBVIEW_DEBUG");
  int status = 0;
  {
    kelo::Helper helper(*args, debug && *debug && std::string(debug) != "0");
    if (args->parked != 0) {
      helper.startParked();
    } else {
      helper.awaitPage(0.5);
      if (!helper.stopped() && !helper.show()) status = 1;
    }
    if (status == 0 && !helper.stopped()) gtk_main();
  }
  return status;
}
