// What the web view tests share: their own Xvfb, a parent window made with Xlib, the helper
// driven through WebViewProcess, and the process facts read from /proc.
#pragma once

// gtest before Xlib: Xlib defines macros (None, Bool) that gtest uses as names.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "process_facts.h"
#include "virtual_display.h"
#include "webview_process.hpp"

namespace kelo::test {

using Clock = std::chrono::steady_clock;
using Line = std::pair<std::string, std::string>;

// Xvfb on a free display number, DISPLAY set for this process and its children.
class Xvfb {
 public:
  Xvfb();
  const std::string& display() const { return server_.name(); }

 private:
  hosts::VirtualDisplay server_;
};

// The test's own connection and a mapped window standing in for the host's editor window.
class HostWindow {
 public:
  HostWindow(int width, int height, int x = 0, int y = 0);
  ~HostWindow();
  Display* display() const { return display_; }
  Window window() const { return window_; }
  std::vector<Window> children() const;
  std::pair<int, int> size(Window window) const;
  void resize(int width, int height);
  void destroy();

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

// The helper through the plug-in's transport, with every line it sent kept.
class Editor {
 public:
  bool start(uintptr_t parent, int width, int height);
  std::string error;
  WebViewProcess process;
  std::vector<Line> lines;
  Clock::time_point started;

  // Polls until a line after the last match matches (lines in between are passed over); false
  // after `seconds` or when the helper has gone.
  bool waitFor(const std::function<bool(const Line&)>& match, double seconds = 20,
               Line* found = nullptr);
  bool waitFor(const std::string& command, const std::string& payload, double seconds = 20);
  // Polls until the helper has gone.
  bool waitGone(double seconds);
  // Sends the built page and waits for `loaded` and the page's "plugin hello".
  bool openPage();
  // A script posting "plugin <token>", answered by the page.
  bool ping(const std::string& token, double seconds = 10);
  // The text of a script expression as the page posts it back; empty when no answer came.
  std::optional<std::string> evaluate(const std::string& expression, double seconds = 10);

 private:
  size_t seen_ = 0;
  int evaluations_ = 0;
  bool gone_ = false;
  bool pollOnce();
};

std::string helperPath();
std::string pagePath();
std::string readFile(const std::string& path);
double secondsSince(Clock::time_point start);

// /proc facts.
using hosts::cpuTicks;
using hosts::descendants;
using hosts::Memory;
using hosts::memoryOf;
using hosts::openDescriptorCount;
using hosts::processAlive;
using hosts::processName;
using hosts::zombieChildren;

// Waits until `pid` is no longer alive; false after `seconds`.
bool waitProcessEnd(pid_t pid, double seconds);
// The helper and the WebKit processes it started.
std::vector<pid_t> helperTree(pid_t helper);
// Whether every process of `tree` has ended within `seconds`.
bool allEnded(const std::vector<pid_t>& tree, double seconds);

// Prints a measured figure in one greppable form.
void report(const std::string& name, double value, const std::string& unit);

}  // namespace kelo::test
