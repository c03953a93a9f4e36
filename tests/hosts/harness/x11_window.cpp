// The harness window on its own Xlib connection. No error handler is installed:
// that is process-wide and would change how the plug-in's own connection fails.
#include "x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace kelo::hosts {
namespace {

Display* dpy(void* display) { return static_cast<Display*>(display); }

}  // namespace

std::unique_ptr<HostWindow> HostWindow::open(int x, int y, uint32_t width, uint32_t height, const std::string& title) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "harness: cannot open the X display \"%s\"\n", XDisplayName(nullptr));
    return nullptr;
  }
  std::unique_ptr<HostWindow> self(new HostWindow);
  self->display = display;
  // X refuses a window with a zero side, and Xlib's default error handler would then end the
  // process, so 0 becomes 1.
  self->w = width > 0 ? width : 1;
  self->h = height > 0 ? height : 1;
  const int screen = DefaultScreen(display);
  self->window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, self->w, self->h, 0,
                                     BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, self->window, title.c_str());
  // Where the test asked for it, also under a window manager.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = static_cast<int>(self->w);
  hints.height = static_cast<int>(self->h);
  XSetWMNormalHints(display, self->window, &hints);
  Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, self->window, &deleteAtom, 1);
  self->deleteAtom = deleteAtom;
  // Selected before mapping; otherwise the MapNotify awaited below might never be delivered and
  // the loop would block forever.
  XSelectInput(display, self->window, StructureNotifyMask);
  XMapWindow(display, self->window);
  // Hosts hand the plug-in a window that is on screen.
  XEvent event;
  do {
    XWindowEvent(display, self->window, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
  return self;
}

HostWindow::~HostWindow() {
  XDestroyWindow(dpy(display), window);
  XSync(dpy(display), False);
  XCloseDisplay(dpy(display));
}

int HostWindow::connectionFd() const { return ConnectionNumber(dpy(display)); }

// QueuedAlready counts only events Xlib has already read into memory. Those no longer make the
// descriptor readable, so a poll on connectionFd() alone would sleep past them.
bool HostWindow::eventsQueued() const { return XEventsQueued(dpy(display), QueuedAlready) > 0; }

void HostWindow::resize(uint32_t width, uint32_t height) {
  // Unlike open(), which raises 0 to 1, a zero side here leaves the window and the stored size as
  // they were.
  if (width == 0 || height == 0) return;
  w = width;
  h = height;
  XResizeWindow(dpy(display), window, width, height);
  XSync(dpy(display), False);
}

bool HostWindow::handleEvents() {
  bool closeAsked = false;
  // XPending flushes pending requests and reads what has arrived, so XNextEvent finds an event
  // waiting and does not block. Events other than the close request are dropped: width() and
  // height() keep the last size asked for through open() or resize(), even if the window manager
  // changes it.
  while (XPending(dpy(display)) > 0) {
    XEvent event;
    XNextEvent(dpy(display), &event);
    if (event.type == ClientMessage && event.xclient.window == window &&
        static_cast<unsigned long>(event.xclient.data.l[0]) == deleteAtom)
      closeAsked = true;
  }
  return closeAsked;
}

int HostWindow::childCount() const {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Xlib allocates the child list, so it is freed although only the count is used; -1 tells a
  // failed query from a window with no children.
  if (!XQueryTree(dpy(display), window, &root, &parent, &children, &count)) return -1;
  if (children) XFree(children);
  return static_cast<int>(count);
}

}  // namespace kelo::hosts
