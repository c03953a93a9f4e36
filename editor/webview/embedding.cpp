#include "embedding.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace kelo {
namespace {

unsigned long errorParent = 0;
unsigned long errorSince = 0;  // errors about requests before this serial concern an older parent
std::function<void()> onParentError;
// The parent watched now, as handed to GDK's event filter, and the first request serial that
// counts: a window id comes back with the next client of the server, so an event older than the
// watch (the end of the last parent, of the same id) is not about this one.
struct Watched {
  unsigned long parent;
  unsigned long since;
  ParentWatch watch;
};
Watched* watched = nullptr;

int onXError(Display*, XErrorEvent* event) {
  if (errorParent != 0 && event->resourceid == errorParent && event->serial >= errorSince &&
      onParentError) {
    auto gone = std::move(onParentError);
    onParentError = nullptr;
    // Out of Xlib's callback: the handler may not talk to the server.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
          auto* fn = static_cast<std::function<void()>*>(data);
          (*fn)();
          delete fn;
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(gone)), nullptr);
  }
  return 0;
}

GdkFilterReturn filterParentEvents(GdkXEvent* raw, GdkEvent*, gpointer data) {
  auto* w = static_cast<Watched*>(data);
  auto* event = static_cast<XEvent*>(raw);
  if (event->xany.serial < w->since) return GDK_FILTER_CONTINUE;
  if (event->type == ConfigureNotify && event->xconfigure.window == w->parent) {
    if (w->watch.resized) w->watch.resized(event->xconfigure.width, event->xconfigure.height);
  } else if (event->type == DestroyNotify && event->xdestroywindow.window == w->parent) {
    if (w->watch.destroyed) w->watch.destroyed();
  }
  return GDK_FILTER_CONTINUE;
}

Display* xDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

}  // namespace

void installXErrorHandler(unsigned long parent, std::function<void()> parentGone) {
  errorParent = parent;
  errorSince = NextRequest(xDisplay());
  onParentError = std::move(parentGone);
  XSetErrorHandler(onXError);
}

bool embedInto(GtkWidget* window, unsigned long parent, std::string& error) {
  Display* display = xDisplay();
  GdkDisplay* gdk = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdk);
  XWindowAttributes attributes;
  Status known = XGetWindowAttributes(display, parent, &attributes);
  if (gdk_x11_display_error_trap_pop(gdk) != 0 || !known) {
    error = "the parent window " + std::to_string(parent) + " does not exist";
    return false;
  }
  gtk_widget_realize(window);
  Window self = gdk_x11_window_get_xid(gtk_widget_get_window(window));
  XReparentWindow(display, self, parent, 0, 0);
  XSync(display, False);
  return true;
}

namespace {

void unwatchParent() {
  if (!watched) return;
  gdk_window_remove_filter(nullptr, filterParentEvents, watched);
  delete watched;
  watched = nullptr;
}

}  // namespace

void watchParent(unsigned long parent, ParentWatch watch) {
  unwatchParent();
  watched = new Watched{parent, NextRequest(xDisplay()), std::move(watch)};
  gdk_window_add_filter(nullptr, filterParentEvents, watched);
  XSelectInput(xDisplay(), parent, StructureNotifyMask);
  XFlush(xDisplay());
}

void leaveParent(GtkWidget* window) {
  unwatchParent();
  errorParent = 0;
  onParentError = nullptr;
  Display* display = xDisplay();
  Window self = gdk_x11_window_get_xid(gtk_widget_get_window(window));
  XReparentWindow(display, self, DefaultRootWindow(display), 0, 0);
  XSync(display, False);
}

}  // namespace kelo
