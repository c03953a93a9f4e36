/*
 * Turns each framework call into a line made of a word and its arguments, appended to one shared
 * list, so that a test can compare whole sequences of calls as text. A test drives the editor
 * logic, then empties the list with take() or picks the page's state updates out of it with
 * stateCalls().
 */
#include "recording_framework.hpp"

#include <sstream>

namespace kelo::testing {

void RecordingFramework::runScript(const std::string& script) {
  calls.push_back("script " + script);
}

void RecordingFramework::editParameter(uint32_t index, bool started) {
  calls.push_back("edit " + std::to_string(index) + (started ? " begin" : " end"));
}

void RecordingFramework::setParameterValue(uint32_t index, float value) {
  // The stream's default format drops trailing zeros, so 0.5 is recorded as "0.5", where
  // std::to_string would give "0.500000".
  std::ostringstream line;
  line << "value " << index << " " << value;
  calls.push_back(line.str());
}

void RecordingFramework::setState(const std::string& key, const std::string& value) {
  calls.push_back("state " + key + " " + value);
}

void RecordingFramework::sendNote(uint8_t channel, uint8_t note, uint8_t velocity) {
  calls.push_back("note " + std::to_string(channel) + " " + std::to_string(note) + " " +
                  std::to_string(velocity));
}

void RecordingFramework::resizeWindow(uint32_t newWidth, uint32_t newHeight) {
  // The new size is kept as well as recorded, so windowWidth() and windowHeight() answer with it
  // afterwards.
  width = newWidth;
  height = newHeight;
  calls.push_back("resize " + std::to_string(newWidth) + "x" + std::to_string(newHeight));
}

void RecordingFramework::openAddress(const std::string& address) {
  calls.push_back("open " + address);
}

void RecordingFramework::startFileDrag(const std::string& path) { calls.push_back("drag " + path); }

std::vector<std::string> RecordingFramework::take() {
  std::vector<std::string> taken;
  taken.swap(calls);
  return taken;
}

std::vector<std::pair<std::string, std::string>> stateCalls(const std::vector<std::string>& calls) {
  const std::string prefix = "script typeof(stateChanged) === 'function' && stateChanged('";
  std::vector<std::pair<std::string, std::string>> states;
  for (const std::string& call : calls) {
    if (!call.starts_with(prefix) || !call.ends_with("')")) continue;
    // Cuts the prefix and the closing "')" (two characters): a call ending in
    // stateChanged('windowPadDone','Mw==') leaves windowPadDone','Mw==, which the three-character
    // separator then splits into key and value.
    const std::string inner = call.substr(prefix.size(), call.size() - prefix.size() - 2);
    const size_t split = inner.find("','");
    if (split != std::string::npos)
      states.emplace_back(inner.substr(0, split), inner.substr(split + 3));
  }
  return states;
}

}  // namespace kelo::testing
