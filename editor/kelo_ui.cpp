#include "kelo_ui.hpp"

#include <string_view>

#include "base64.h"
#include "drag_file.hpp"

namespace kelo {
namespace {

// The number a pad field starts with (its leading digits; 0 without any). Large
// numbers stay large without overflowing: they name no pad either way.
int32_t leadingNumber(std::string_view text) {
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value > 100000000 ? value : value * 10 + (c - '0');
  }
  return value;
}

// n for the keys "pad1" to "pad8", else 0.
int padNumber(std::string_view key) {
  const bool pad = key.size() == 4 && key.starts_with("pad") && key[3] >= '1' && key[3] <= '8';
  return pad ? key[3] - '0' : 0;
}

// What the page may put into a pad value's head (id and Base64 name): the
// plug-in keeps only ASCII pad values, and no field has a control character.
bool isHeadText(std::string_view head) {
  for (char c : head) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) return false;
  }
  return true;
}

// The sample text without the characters every decoder skips anyway: what is left
// is ASCII, and safe between the quotes of the page's script call.
void appendBase64Chars(std::string& out, std::string_view text) {
  for (char c : text) {
    if (isBase64Char(c)) out += c;
  }
}

}  // namespace

KeloUI::KeloUI(EditorFramework& framework, std::string siteAddress, std::string dataFolder,
               std::string dragFolder)
    : PluginWebWindow(framework, std::move(siteAddress), std::move(dataFolder)),
      dragFolderPath(std::move(dragFolder)) {}

void KeloUI::stateChanged(const std::string& key, const std::string& value) {
  const int n = padNumber(key);
  if (n == 0) {
    PluginWebWindow::stateChanged(key, value);
    return;
  }
  padValues[n] = value;
  if (pageLoaded()) sendPadToPage(n);
}

void KeloUI::dragEnded(bool dropped) { sendState("windowDragDone", dropped ? "1" : "0"); }

const std::string& KeloUI::padValue(int n) const {
  static const std::string none;
  return n >= 1 && n <= PADS ? padValues[n] : none;
}

void KeloUI::handlePluginMessage(const std::string& message) {
  const size_t blank = message.find(' ');
  const std::string_view command = std::string_view(message).substr(0, blank);
  const std::string_view argument =
      blank == std::string::npos ? std::string_view() : std::string_view(message).substr(blank + 1);
  if (command == "padbegin") {
    const size_t bar = argument.find('|');
    uploadPad = bar == std::string_view::npos ? 0 : leadingNumber(argument);
    uploadHead = bar == std::string_view::npos ? "" : argument.substr(bar + 1);
    uploadData.clear();
  } else if (command == "padpart") {
    uploadData += argument;
  } else if (command == "padend") {
    finishUpload();
  } else if (command == "padclear") {
    setPadValue(leadingNumber(argument), "");
  } else if (command == "dragmidi") {
    dragMidi(std::string(argument));
  }
}

void KeloUI::onPageReady() {
  for (int n = 1; n <= PADS; ++n) {
    if (!padValues[n].empty()) sendPadToPage(n);
  }
}

void KeloUI::finishUpload() {
  if (isHeadText(uploadHead)) {
    std::string value;
    value.reserve(uploadHead.size() + 1 + uploadData.size());
    value += uploadHead;
    value += '|';
    appendBase64Chars(value, uploadData);
    setPadValue(uploadPad, value);
  }
  uploadData = std::string();  // a recording's worth of text: give the memory back
}

void KeloUI::setPadValue(int n, const std::string& value) {
  if (n < 1 || n > PADS) return;
  padValues[n] = value;
  framework().setState("pad" + std::to_string(n), value);
}

// The page gets a recording as a head (n, id and name), the sample text in parts
// of exactly PAD_PART_CHARS (the last shorter), and a done message; a value
// without two "|" is no recording and gets the done message alone.
void KeloUI::sendPadToPage(int n) {
  const std::string& value = padValues[n];
  const std::string number = std::to_string(n);
  const size_t first = value.find('|');
  const size_t second = first == std::string::npos ? first : value.find('|', first + 1);
  if (second != std::string::npos) {
    sendState("windowPadHead", encodeBase64(number + "|" + value.substr(0, second)));
    std::string_view samples = std::string_view(value).substr(second + 1);
    // A value from a host's project may hold anything; the page's call takes Base64 only.
    std::string cleaned;
    if (!isBase64Text(samples)) {
      appendBase64Chars(cleaned, samples);
      samples = cleaned;
    }
    for (size_t at = 0; at < samples.size(); at += PAD_PART_CHARS) {
      sendState("windowPadPart", std::string(samples.substr(at, PAD_PART_CHARS)));
    }
  }
  sendState("windowPadDone", encodeBase64(number));
}

void KeloUI::dragMidi(const std::string& argument) {
  const size_t bar = argument.find('|');
  if (bar == std::string::npos) return;
  const std::string name = safeDragFileName(std::string_view(argument).substr(0, bar));
  const std::vector<uint8_t> bytes = decodeBase64(std::string_view(argument).substr(bar + 1));
  if (!prepareDragFolder(dragFolderPath)) return;
  if (const auto path = writeUniqueFile(dragFolderPath, name, bytes))
    framework().startFileDrag(*path);
}

}  // namespace kelo
