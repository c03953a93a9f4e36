// A window hosting the editor page: takes the texts the page posts, queues the
// program's own messages until the next idle call, serves the page's storage,
// size requests and links, and re-sends the host's parameter values until the
// page has surely received them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "editor_framework.hpp"
#include "window_storage.hpp"

namespace kelo {

class PluginWebWindow {
 public:
  static constexpr uint32_t CACHED_PARAMETERS = 512;

  // siteAddress: the maker's site root with its final "/"; only addresses under
  // it are opened. dataFolder: where the window storage file lives (created if
  // missing).
  PluginWebWindow(EditorFramework& framework, std::string siteAddress, std::string dataFolder);
  // Drops this window's messages still waiting in pluginMessageQueue.
  virtual ~PluginWebWindow();
  PluginWebWindow(const PluginWebWindow&) = delete;
  PluginWebWindow& operator=(const PluginWebWindow&) = delete;

  // A text the page posted; may run on another thread than the rest. "plugin "
  // texts wait for uiIdle, the framework's own texts take effect at once, and
  // anything malformed is dropped.
  void intake(const std::string& text);

  // The host reports a value, loads a program, or the framework reports a state.
  virtual void parameterChanged(uint32_t index, float value);
  void programLoaded(uint32_t index);
  virtual void stateChanged(const std::string& key, const std::string& value);

  // Handles the queued messages in order, then counts toward the next re-send round.
  void uiIdle();
  // Handles the queued messages in order without counting toward a re-send round: for the
  // calls between idle calls, when the page's texts arrive (their pace is not the host's).
  void handleMessages();

  // The page has said "hello".
  bool pageLoaded() const;

 protected:
  // Every own message not handled here ("size", "store", "open", "hello").
  virtual void handlePluginMessage(const std::string& message) = 0;
  // The page has said "hello" and received its storage.
  virtual void onPageReady() {}

  EditorFramework& framework();
  // Calls the page's stateChanged; the value must be Base64 or digits.
  void sendState(const std::string& key, const std::string& value);

 private:
  void handleFrameworkText(const std::string& text);
  void handleOwnMessage(const std::string& message);
  void resendCachedParameters();

  EditorFramework& frame;
  const std::string siteAddress;
  const WindowStorage windowStorage;

  std::array<float, CACHED_PARAMETERS> paramCache{};
  std::array<bool, CACHED_PARAMETERS> paramCached{};
  uint32_t idleTicks = 0;
  uint32_t resendRounds = 0;
  bool loaded = false;  // pageLoaded
};

}  // namespace kelo
