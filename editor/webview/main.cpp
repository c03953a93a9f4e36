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

class Helper {
 public:
  Helper(const HelperArguments& args, bool debug) : args_(args) {
    channel_ = std::make_unique<Channel>(
        args.socket, [this](const std::string& c, const std::string& p) { onLine(c, p); },
        [this] { stop(); });
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), int(args.width), int(args.height));
    view_ = createPageView(
        {.message = [this](std::string_view text) { channel_->send("message", text); },
         .loaded = [this] { channel_->send("loaded"); },
         .failed = [this](const std::string& reason) { fail(reason); }},
        debug);
    gtk_container_add(GTK_CONTAINER(window_), view_);
    g_signal_connect(window_, "map-event", G_CALLBACK(onMapped), this);
    // GTK destroys a top-level whose X window went with the parent.
    g_signal_connect(window_, "destroy", G_CALLBACK(onDestroyed), this);
  }

  // False when the window cannot be shown (the reason has been sent).
  bool show() {
    if (args_.parent != 0) {
      gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
      std::string error;
      installXErrorHandler(args_.parent, [this] { fail("the parent window went away"); });
      if (!embedInto(window_, args_.parent, error)) {
        channel_->send("error", error);
        return false;
      }
      watchParent(args_.parent, {.resized = [this](int w, int h) { resize(w, h); },
                                 .destroyed = [] { quitLoop(); }});
    } else {
      gtk_window_set_title(GTK_WINDOW(window_), "Kelo");
      g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
      gtk_widget_realize(window_);
    }
    drag_ = std::make_unique<FileDrag>(
        window_, [this](bool dropped) { channel_->send("dragend", dropped ? "1" : "0"); });
    gtk_widget_show_all(window_);
    return true;
  }

  ~Helper() {
    if (window_) gtk_widget_destroy(window_);
  }

  // Handles what the plug-in sent until the page has arrived (it sends the page first, right
  // after starting us), for at most `seconds`: the web engine then starts its processes and
  // the page's load while the window is still being made and embedded.
  bool stopped() const { return closed_; }

  void awaitPage(double seconds) {
    const gint64 until = g_get_monotonic_time() + gint64(seconds * 1e6);
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!pageReceived_ && !closed_ && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
  }

 private:
  void onLine(const std::string& command, const std::string& payload) {
    if (command == "script") {
      runScript(view_, payload);
    } else if (command == "page") {
      loadPage(view_, payload);
      pageReceived_ = true;
    } else if (command == "size") {
      uint32_t width = 0, height = 0;
      if (parseSize(payload, ' ', width, height)) resize(int(width), int(height));
    } else if (command == "drag") {
      drag_->start(payload);
    } else if (command == "quit") {
      stop();
    }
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
  std::unique_ptr<Channel> channel_;
  GtkWidget* window_ = nullptr;
  GtkWidget* view_ = nullptr;
  std::unique_ptr<FileDrag> drag_;
  bool pageReceived_ = false;
  bool closed_ = false;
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
    helper.awaitPage(0.5);
    if (helper.stopped()) {
      status = 0;
    } else if (helper.show()) {
      gtk_main();
    } else {
      status = 1;
    }
  }
  return status;
}
