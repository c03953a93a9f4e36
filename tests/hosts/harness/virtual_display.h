// An X server of the test's own (Xvfb) for editor tests: Xvfb picks a free
// display number and reports it through -displayfd once it accepts clients;
// the server is stopped with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace kelo::hosts {

class VirtualDisplay {
 public:
  // Throws std::runtime_error when Xvfb cannot be started or does not report
  // a display within a minute.
  explicit VirtualDisplay(const std::string& screen = "1600x1000x24");
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", for $DISPLAY or XOpenDisplay.
  const std::string& name() const { return display; }

 private:
  pid_t pid = -1;
  std::string display;
};

}  // namespace kelo::hosts
