// The seam to the display, recorded: every call the logic makes on its framework
// becomes one line of text, in order.
#pragma once

#include <string>
#include <vector>

#include "editor_framework.hpp"

namespace kelo::testing {

class RecordingFramework : public EditorFramework {
 public:
  std::vector<std::string> calls;
  uint32_t width = 1240;
  uint32_t height = 868;

  void runScript(const std::string& script) override;
  void editParameter(uint32_t index, bool started) override;
  void setParameterValue(uint32_t index, float value) override;
  void setState(const std::string& key, const std::string& value) override;
  void sendNote(uint8_t channel, uint8_t note, uint8_t velocity) override;
  uint32_t windowWidth() const override { return width; }
  uint32_t windowHeight() const override { return height; }
  void resizeWindow(uint32_t newWidth, uint32_t newHeight) override;
  void openAddress(const std::string& address) override;
  void startFileDrag(const std::string& path) override;

  // The calls so far, and forgets them.
  std::vector<std::string> take();
};

// The (key, value) pairs of the page's stateChanged calls among the calls.
std::vector<std::pair<std::string, std::string>> stateCalls(const std::vector<std::string>& calls);

}  // namespace kelo::testing
