/*
 * Carries the page's texts to the framework and the framework's reports to the page as script
 * calls. intake may run on another thread, so it puts texts starting with "plugin " into a locked
 * queue shared by the windows, and handleMessages later takes out this window's share; other texts
 * go straight to handleFrameworkText. The message "hello" marks the page as loaded and gives the
 * derived class its turn through onPageReady. Apart from that, parameter values are cached as they
 * are reported, and uiIdle repeats them for a limited number of rounds.
 */
#include "plugin_web_window.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base64.h"
#include "links.hpp"
#include "page_scripts.hpp"
#include "window_size.hpp"

namespace kelo {
namespace {

constexpr std::string_view OWN_PREFIX = "plugin ";
constexpr uint32_t RESEND_TICKS = 20;
constexpr uint32_t RESEND_ROUNDS = 4;

// Every editor window's own messages, in arrival order per window. Never freed:
// a window closed during the process's exit still finds it.
struct MessageQueue {
  std::mutex lock;
  std::multimap<const PluginWebWindow*, std::string> messages;
};

MessageQueue& pluginMessageQueue() {
  static auto* queue = new MessageQueue;
  return *queue;
}

// The text split at every blank; doubled blanks give empty fields.
std::vector<std::string_view> fields(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t blank; (blank = text.find(' ')) != std::string_view::npos;
       text.remove_prefix(blank + 1)) {
    parts.push_back(text.substr(0, blank));
  }
  // Runs for an empty text too, so there is at least one field and parts[0] can be read unchecked.
  parts.push_back(text);
  return parts;
}

// Decimal digits only, within the type's range.
template <typename T>
std::optional<T> unsignedNumber(std::string_view text, T limit) {
  T value{};
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not fit, so "12x" is caught by the end
  // pointer; for uint8_t, "300" fails as out of range and "200" only by the limit.
  if (text.empty() || result.ec != std::errc() || result.ptr != end || value > limit)
    return std::nullopt;
  return value;
}

std::optional<float> finiteValue(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  const auto single = static_cast<float>(value);
  // from_chars accepts "nan" and "inf" as well, and 1e39 is finite as a double but too large for a
  // float, so both forms are tested.
  if (!std::isfinite(value) || !std::isfinite(single)) return std::nullopt;
  return single;
}

}  // namespace

PluginWebWindow::PluginWebWindow(EditorFramework& framework, std::string siteAddress,
                                 std::string dataFolder)
    : frame(framework), siteAddress(std::move(siteAddress)), windowStorage(dataFolder) {
  createDataFolder(dataFolder);
}

PluginWebWindow::~PluginWebWindow() {
  auto& queue = pluginMessageQueue();
  const std::lock_guard guard(queue.lock);
  // The queue knows windows by address only: a later window created at the same address would
  // otherwise receive these messages.
  queue.messages.erase(this);
}

void PluginWebWindow::intake(const std::string& text) {
  if (text.starts_with(OWN_PREFIX)) {
    auto& queue = pluginMessageQueue();
    const std::lock_guard guard(queue.lock);
    // Stored without the prefix, "plugin hello" as "hello". A multimap inserts an equal key behind
    // those already there, which keeps a window's messages in order.
    queue.messages.emplace(this, text.substr(OWN_PREFIX.size()));
  } else {
    handleFrameworkText(text);
  }
}

void PluginWebWindow::handleFrameworkText(const std::string& text) {
  const std::vector<std::string_view> parts = fields(text);
  const std::string_view command = parts[0];
  constexpr uint32_t ANY_INDEX = UINT32_MAX;  // the adapter knows the host's range
  if (command == "editparam" && parts.size() == 3) {
    const auto index = unsignedNumber(parts[1], ANY_INDEX);
    if (index && (parts[2] == "1" || parts[2] == "0")) frame.editParameter(*index, parts[2] == "1");
  } else if (command == "setparam" && parts.size() == 3) {
    const auto index = unsignedNumber(parts[1], ANY_INDEX);
    const auto value = finiteValue(parts[2]);
    if (index && value) frame.setParameterValue(*index, *value);
  } else if (command == "setstate" && parts.size() >= 3 && !parts[1].empty()) {
    // The key runs to the first blank after it; the value is all the rest, blanks included.
    const size_t valueStart = command.size() + 1 + parts[1].size() + 1;
    // For "setstate pad1 a b" the value starts at 8 + 1 + 4 + 1 = 14 and is "a b". With nothing
    // after the second blank the value is empty.
    frame.setState(std::string(parts[1]), text.substr(valueStart));
  } else if (command == "sendnote" && parts.size() == 4) {
    // The type is named because the literal limit would make it int. One field out of range drops
    // the whole note.
    const auto channel = unsignedNumber<uint8_t>(parts[1], 15);
    const auto note = unsignedNumber<uint8_t>(parts[2], 127);
    const auto velocity = unsignedNumber<uint8_t>(parts[3], 127);
    if (channel && note && velocity) frame.sendNote(*channel, *note, *velocity);
  }
  // "reqstatefile" (this page keeps no state files) and anything else: nothing.
}

void PluginWebWindow::parameterChanged(uint32_t index, float value) {
  // An index of 512 or more still reaches the page below, but is not repeated by later rounds.
  if (index < CACHED_PARAMETERS) {
    paramCache[index] = value;
    paramCached[index] = true;
  }
  frame.runScript(parameterChangedScript(index, value));
}

void PluginWebWindow::programLoaded(uint32_t index) { frame.runScript(programLoadedScript(index)); }

// The page takes no state the framework reports besides the pad keys (handled
// above this class); a text that would break out of the script's quotes is dropped.
void PluginWebWindow::stateChanged(const std::string& key, const std::string& value) {
  if (isScriptSafe(key) && isScriptSafe(value)) frame.runScript(stateChangedScript(key, value));
}

void PluginWebWindow::uiIdle() {
  handleMessages();
  // Rounds fall on idle calls 20, 40, 60 and 80; after the fourth, the first test fails and the
  // counting stops.
  if (resendRounds < RESEND_ROUNDS && ++idleTicks == RESEND_TICKS) {
    idleTicks = 0;
    ++resendRounds;
    resendCachedParameters();
  }
}

void PluginWebWindow::handleMessages() {
  std::vector<std::string> messages;
  {
    auto& queue = pluginMessageQueue();
    const std::lock_guard guard(queue.lock);
    const auto [first, last] = queue.messages.equal_range(this);
    for (auto it = first; it != last; ++it) messages.push_back(std::move(it->second));
    queue.messages.erase(first, last);
  }
  // Handled after the lock is released, so an intake call in the meantime, even from within a
  // handler, does not block; its message waits for the next round of handling.
  for (const std::string& message : messages) handleOwnMessage(message);
}

bool PluginWebWindow::pageLoaded() const { return loaded; }

EditorFramework& PluginWebWindow::framework() { return frame; }

void PluginWebWindow::sendState(const std::string& key, const std::string& value) {
  frame.runScript(stateChangedScript(key, value));
}

void PluginWebWindow::handleOwnMessage(const std::string& message) {
  const size_t blank = message.find(' ');
  const std::string_view command = std::string_view(message).substr(0, blank);
  const std::string args = blank == std::string::npos ? "" : message.substr(blank + 1);
  // Compares the whole message, so "hello" with anything after it goes to handlePluginMessage, as
  // do "size", "store" and "open" without a blank.
  if (message == "hello") {
    // Base64 lets stored text with quotes or line feeds pass through the script's single quotes
    // unchanged.
    sendState("windowStorage", encodeBase64(formatWindowStorage(windowStorage.read())));
    // Set before onPageReady, so that code run from there already sees pageLoaded() as true.
    loaded = true;
    onPageReady();
  } else if (command == "size" && blank != std::string::npos) {
    if (const auto size = newWindowSize(args, frame.windowWidth(), frame.windowHeight())) {
      frame.resizeWindow(size->first, size->second);
    }
  } else if (command == "store" && blank != std::string::npos) {
    // Split at the first bar: "a|b|c" stores "b|c" under "a". A missing bar or an empty key stores
    // nothing.
    const size_t bar = args.find('|');
    if (bar != std::string::npos && bar > 0)
      windowStorage.store(args.substr(0, bar), args.substr(bar + 1));
  } else if (command == "open" && blank != std::string::npos) {
    if (isSiteAddress(args, siteAddress)) frame.openAddress(args);
  } else {
    handlePluginMessage(message);
  }
}

void PluginWebWindow::resendCachedParameters() {
  for (uint32_t index = 0; index < CACHED_PARAMETERS; ++index) {
    // The flag tells a reported 0 from a slot never reported, whose initial 0 must not reach the
    // page as a value.
    if (paramCached[index]) frame.runScript(parameterChangedScript(index, paramCache[index]));
  }
}

}  // namespace kelo
