// What the editor's logic asks of the framework and of its window. The plug-in's
// UI class implements it over DPF and the web view helper; tests implement it by
// recording every call.
#pragma once

#include <cstdint>
#include <string>

namespace kelo {

class EditorFramework {
 public:
  virtual ~EditorFramework() = default;

  // One line of script run in the page (the page may not be running yet).
  virtual void runScript(const std::string& script) = 0;

  // The framework's layer: the host's edit gesture, a value as a user edit, a state.
  virtual void editParameter(uint32_t index, bool started) = 0;
  virtual void setParameterValue(uint32_t index, float value) = 0;
  virtual void setState(const std::string& key, const std::string& value) = 0;
  virtual void sendNote(uint8_t channel, uint8_t note, uint8_t velocity) = 0;

  // The window, in pixels.
  virtual uint32_t windowWidth() const = 0;
  virtual uint32_t windowHeight() const = 0;
  virtual void resizeWindow(uint32_t width, uint32_t height) = 0;

  // An address already checked against the site prefix, for the system's browser.
  virtual void openAddress(const std::string& address) = 0;

  // Starts a file drag of a file already written; dragEnded follows when it ends.
  virtual void startFileDrag(const std::string& path) = 0;
};

}  // namespace kelo
