// libFuzzer target: arbitrary sequences of page texts and framework reports
// through KeloUI, with its storage and drag folders in a scratch folder. After
// every call the framework checks what reached it, and after every input the
// scratch folder is checked: nothing written outside the two folders, no scratch
// or damaged storage file, no drag file that is not a plain file in the drag folder.
//
// An input is split into texts at NUL bytes (or at line feeds when it has no NUL).
// A text whose first byte is 1 to 5 is a framework report, 0x10 to 0x1B the
// start of a message (SHORTHANDS), any other a text the page posts; every text
// is followed by an idle call.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

#include "drag_file.hpp"
#include "kelo_ui.hpp"
#include "links.hpp"
#include "window_storage.hpp"

namespace {

namespace fs = std::filesystem;

constexpr char SITE[] = "https://dunmere.com/";

fs::path sentinel;  // holds only root
fs::path root;      // holds only data/ (XDG_DATA_HOME) and tmp/ (TMPDIR)

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bridge fuzzer: %s\n", what.c_str());
  std::abort();
}

bool printableAscii(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

uint32_t word(std::string_view text, size_t at) {
  uint32_t value = 0;
  if (text.size() >= at + 4) std::memcpy(&value, text.data() + at, 4);
  return value;
}

class CheckingFramework : public kelo::EditorFramework {
 public:
  bool handlingOwnMessages = false;
  uint32_t width = 1240, height = 868;

  void runScript(const std::string& script) override {
    // A call that broke out of its quotes would show an odd count or an escape.
    size_t quotes = 0;
    for (char c : script) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F || c == '\\')
        fail("script with a control character or backslash");
      quotes += c == '\'';
    }
    if (quotes != 2 && quotes != 6) fail("script with stray quotes: " + script.substr(0, 200));
  }
  void editParameter(uint32_t, bool) override {}
  void setParameterValue(uint32_t, float value) override {
    if (!std::isfinite(value)) fail("non-finite parameter value");
  }
  void setState(const std::string& key, const std::string& value) override {
    // Pad states come from own messages; "setstate" texts pass anything on at once.
    if (!handlingOwnMessages) return;
    if (key.size() != 4 || !key.starts_with("pad") || key[3] < '1' || key[3] > '8')
      fail("state key " + key);
    if (!printableAscii(value)) fail("pad value that is not printable ASCII");
  }
  void sendNote(uint8_t channel, uint8_t note, uint8_t velocity) override {
    if (channel > 15 || note > 127 || velocity > 127) fail("note out of range");
  }
  uint32_t windowWidth() const override { return width; }
  uint32_t windowHeight() const override { return height; }
  void resizeWindow(uint32_t newWidth, uint32_t newHeight) override {
    if (newWidth < 1 || newHeight < 1 || newWidth > 8000 || newHeight > 8000) fail("window size");
    width = newWidth;
    height = newHeight;
  }
  void openAddress(const std::string& address) override {
    if (!kelo::isSiteAddress(address, SITE)) fail("address off the site: " + address);
  }
  void startFileDrag(const std::string& path) override {
    if (fs::path(path).parent_path() != fs::path(kelo::dragFolder()))
      fail("drag outside its folder: " + path);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
      fail("drag of no plain file: " + path);
  }
};

void expectOnly(const fs::path& folder, std::initializer_list<std::string_view> names) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    bool known = false;
    for (std::string_view allowed : names) known = known || name == allowed;
    if (!known) fail("unexpected " + entry.path().string());
  }
}

void checkFolders() {
  expectOnly(sentinel, {"root"});
  expectOnly(root, {"data", "tmp"});
  expectOnly(root / "tmp", {"Kelo Drag"});
  const fs::path data = root / "data";
  if (fs::exists(data)) {
    expectOnly(data, {"Dunmere"});
    expectOnly(data / "Dunmere", {"Kelo"});
    expectOnly(data / "Dunmere/Kelo", {"window-storage.txt", "window-storage.lock"});
    std::FILE* file = std::fopen((data / "Dunmere/Kelo/window-storage.txt").c_str(), "rb");
    if (file != nullptr) {
      std::string text;
      char piece[4096];
      for (size_t n; (n = std::fread(piece, 1, sizeof piece, file)) > 0;) text.append(piece, n);
      std::fclose(file);
      if (!kelo::parseWindowStorage(text)) fail("storage file out of form");
    }
  }
  const fs::path drag = root / "tmp/Kelo Drag";
  if (fs::exists(drag)) {
    for (const auto& entry : fs::directory_iterator(drag)) {
      if (!entry.is_regular_file() || entry.is_symlink())
        fail("drag folder holds " + entry.path().string());
    }
  }
}

// Texts a first byte of 0x10 to 0x1B stands for, so that mutations reach every
// handler without first having to spell its name.
constexpr const char* SHORTHANDS[] = {
    "plugin hello",     "plugin store ",   "plugin size ",  "plugin open https://dunmere.com/",
    "plugin padbegin ", "plugin padpart ", "plugin padend", "plugin padclear ",
    "plugin dragmidi ", "setstate ",       "setparam ",     "editparam ",
};

// One text: a framework report (first byte 1 to 5), a shorthand, or a text from the page.
void feed(kelo::KeloUI& ui, CheckingFramework& framework, std::string_view text) {
  const unsigned char kind = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  const std::string rest(text.substr(text.empty() ? 0 : 1));
  switch (kind) {
    case 1: {
      const size_t blank = rest.find(' ');
      ui.stateChanged(rest.substr(0, blank),
                      blank == std::string::npos ? "" : rest.substr(blank + 1));
      break;
    }
    case 2: {
      float value = 0;
      const uint32_t bits = word(rest, 4);
      std::memcpy(&value, &bits, sizeof value);
      ui.parameterChanged(word(rest, 0), value);
      break;
    }
    case 3:
      for (int i = 0; i < (rest.empty() ? 1 : static_cast<unsigned char>(rest[0]) % 100); ++i)
        ui.uiIdle();
      break;
    case 4:
      ui.dragEnded(!rest.empty() && (rest[0] & 1));
      break;
    case 5:
      ui.programLoaded(word(rest, 0));
      break;
    default:
      if (kind >= 0x10 && kind < 0x10 + std::size(SHORTHANDS)) {
        ui.intake(SHORTHANDS[kind - 0x10] + rest);
      } else {
        ui.intake(std::string(text));
      }
  }
  framework.handlingOwnMessages = true;
  ui.uiIdle();
  framework.handlingOwnMessages = false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/kelo-bridge-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) fail("no scratch folder");
  sentinel = pattern;
  root = sentinel / "root";
  fs::create_directories(root / "tmp");
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(sentinel, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every input starts from an empty store and drag folder.
  fs::remove_all(root / "data");
  fs::remove_all(root / "tmp");
  fs::create_directory(root / "tmp");
  {
    CheckingFramework framework;
    kelo::KeloUI ui(framework, SITE, kelo::windowStorageFolder(), kelo::dragFolder());
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const char separator = input.find('\0') != std::string_view::npos ? '\0' : '\n';
    for (size_t start = 0; start <= input.size();) {
      const size_t end = std::min(input.find(separator, start), input.size());
      feed(ui, framework, input.substr(start, end - start));
      start = end + 1;
    }
  }
  checkFolders();
  return 0;
}
