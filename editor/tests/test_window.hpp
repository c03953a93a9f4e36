// A PluginWebWindow that records the own messages it is handed and the moments
// the page became ready.
#pragma once

#include <string>
#include <vector>

#include "plugin_web_window.hpp"

namespace kelo::testing {

inline constexpr char SITE[] = "https://dunmere.com/";

class TestWindow : public PluginWebWindow {
 public:
  TestWindow(EditorFramework& framework, const std::string& dataFolder)
      : PluginWebWindow(framework, SITE, dataFolder) {}

  std::vector<std::string> handled;
  int readyCalls = 0;

 protected:
  void handlePluginMessage(const std::string& message) override { handled.push_back(message); }
  void onPageReady() override { ++readyCalls; }
};

}  // namespace kelo::testing
