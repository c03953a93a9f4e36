// The helper's window inside the plug-in's X11 window: reparented before it is mapped, sized
// with its parent, gone with its parent; or taken out of it while the helper is parked.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace kelo {

struct ParentWatch {
  std::function<void(int width, int height)> resized;
  std::function<void()> destroyed;
};

// Keeps X errors from ending the process: GDK's own handler aborts on errors nobody trapped, and
// a window of the host may vanish at any time. An error about `parent` counts as its destruction.
void installXErrorHandler(unsigned long parent, std::function<void()> parentGone);

// Realizes `window` and reparents it into `parent` at 0,0, before anything maps it. False, with
// the reason in `error`, when the parent does not exist.
bool embedInto(GtkWidget* window, unsigned long parent, std::string& error);

// Reports the parent's size changes and its destruction from the X event stream; replaces the
// watch of an earlier parent.
void watchParent(unsigned long parent, ParentWatch watch);

// Stops watching the parent (its end and X errors about it no longer count) and moves the
// unmapped window out of it, to the root window, so it outlives the parent.
void leaveParent(GtkWidget* window);

}  // namespace kelo
