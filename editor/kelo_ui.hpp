// The product's editor: pad recordings between the page and the plug-in in both
// directions, and the pattern file dragged out of the page.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "plugin_web_window.hpp"

namespace kelo {

class KeloUI : public PluginWebWindow {
 public:
  static constexpr int PADS = 8;
  static constexpr size_t PAD_PART_CHARS = 65536;

  // dragFolder: where dragged pattern files are written (created if missing).
  KeloUI(EditorFramework& framework, std::string siteAddress, std::string dataFolder,
         std::string dragFolder);

  // "pad1" to "pad8" are kept and, once the page is loaded, sent to it; every
  // other key goes to the page as the framework reports it.
  void stateChanged(const std::string& key, const std::string& value) override;

  // The drag the framework started has ended.
  void dragEnded(bool dropped);

  // The last known value of pad n (1 to 8); empty for any other n.
  const std::string& padValue(int n) const;

 protected:
  void handlePluginMessage(const std::string& message) override;
  void onPageReady() override;

 private:
  void setPadValue(int n, const std::string& value);
  void sendPadToPage(int n);
  void finishUpload();
  void dragMidi(const std::string& argument);

  const std::string dragFolderPath;
  std::array<std::string, PADS + 1> padValues;  // index 0 unused
  int32_t uploadPad = 0;
  std::string uploadHead;
  std::string uploadData;
};

}  // namespace kelo
