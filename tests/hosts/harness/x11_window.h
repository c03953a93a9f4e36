// The harness's top-level X11 window for an editor, on a connection of its own
// to the display of $DISPLAY: created and mapped when the host opens an editor,
// destroyed when it closes it. Xlib stays out of this header (its macros would
// reach every file of the harness).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kelo::hosts {

class HostWindow {
 public:
  // Mapped (MapNotify seen) before it returns; nullptr, with a line on stderr,
  // when the display cannot be opened.
  static std::unique_ptr<HostWindow> open(int x, int y, uint32_t width, uint32_t height, const std::string& title);
  ~HostWindow();  // destroys the window and closes the connection
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  unsigned long id() const { return window; }
  int connectionFd() const;
  bool eventsQueued() const;
  uint32_t width() const { return w; }
  uint32_t height() const { return h; }

  // Resizes the window and waits until the server has done it, so the plug-in's
  // own connection sees the new size of its parent.
  void resize(uint32_t width, uint32_t height);
  // Handles the queued events; true when the window manager asked to close it.
  bool handleEvents();
  // Windows directly inside this one (the plug-in's).
  int childCount() const;

 private:
  HostWindow() = default;
  void* display = nullptr;  // Display*
  unsigned long window = 0, deleteAtom = 0;
  uint32_t w = 0, h = 0;
};

}  // namespace kelo::hosts
