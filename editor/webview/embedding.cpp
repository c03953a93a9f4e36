#include "embedding.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace kelo {
namespace {

unsigned long errorParent = 0;
std::function<void()> onParentError;

int onXError(Display*, XErrorEvent* event) {
  if (errorParent != 0 && event->resourceid == errorParent && onParentError) {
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
  auto* watch = static_cast<std::pair<unsigned long, ParentWatch>*>(data);
  auto* event = static_cast<XEvent*>(raw);
  if (event->type == ConfigureNotify && event->xconfigure.window == watch->first) {
    if (watch->second.resized)
      watch->second.resized(event->xconfigure.width, event->xconfigure.height);
  } else if (event->type == DestroyNotify && event->xdestroywindow.window == watch->first) {
    if (watch->second.destroyed) watch->second.destroyed();
  }
  return GDK_FILTER_CONTINUE;
}

Display* xDisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

}  // namespace

void installXErrorHandler(unsigned long parent, std::function<void()> parentGone) {
  errorParent = parent;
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

void watchParent(unsigned long parent, ParentWatch watch) {
  // Lives as long as the process: the parent is watched until the helper exits.
  auto* data = new std::pair<unsigned long, ParentWatch>(parent, std::move(watch));
  gdk_window_add_filter(nullptr, filterParentEvents, data);
  XSelectInput(xDisplay(), parent, StructureNotifyMask);
  XFlush(xDisplay());
}

}  // namespace kelo
