// The editor end to end: the real plug-in binary in our host harness on an Xvfb
// server of the test's own, its real helper process and the real page. The
// editor's trace (KELO_EDITOR_TRACE) shows what the native side said and heard;
// the pointer is moved with xdotool, as a user would move it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor_session.h"
#include "hosts_fixture.h"
#include "plugin_host.h"
#include "process_facts.h"
#include "virtual_display.h"

extern char** environ;

namespace kelo::hosts {
namespace {

namespace fs = std::filesystem;

// A bound on waits (never a measured time): the page boots in about a second.
constexpr double PAGE_WAIT = 30.0;

bool allGone(const std::vector<pid_t>& pids, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    bool gone = true;
    for (pid_t pid : pids) gone = gone && !processAlive(pid);
    if (gone) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

long residentKilobytes() { return memoryOf(getpid()).rssKiB; }

int run(const std::string& command) { return std::system(command.c_str()); }

// Where the page draws an element in an editor window of this size, after
// pressing a tab ("-" for none): from the page itself, laid out in Chromium at
// the same size.
bool pagePosition(const std::string& tab, const std::string& selector, int& x, int& y) {
  const std::string command = std::string(KELO_NODE) + " " + KELO_SOURCE_DIR +
                              "/tests/hosts/editor/page-position.mjs 1240 860 '" + tab + "' '" + selector + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char text[256] = {};
  const bool read = std::fgets(text, sizeof text, pipe) != nullptr;
  pclose(pipe);
  return read && std::sscanf(text, "{\"x\":%d,\"y\":%d}", &x, &y) == 2;
}

// Presses the main button at a point of the screen.
void clickAt(int x, int y) {
  run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

// The editor tests' drop target (a GTK window of another program) at a place
// of the screen; what it prints ("mapped", "dropped <uri>") goes to a file.
class DropTarget {
 public:
  DropTarget(const std::string& output, int x, int y, int width, int height) : output_(output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args = {KELO_DROP_TARGET, std::to_string(x), std::to_string(y), std::to_string(width),
                                     std::to_string(height)};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, KELO_DROP_TARGET, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~DropTarget() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // The first printed line that starts with `prefix`, or "".
  std::string line(const std::string& prefix) const {
    for (const auto& line : readLines(output_))
      if (line.rfind(prefix, 0) == 0) return line;
    return "";
  }

 private:
  std::string output_;
  pid_t pid_ = -1;
};

// The main frequency of a sound, from its rising zero crossings.
double crossingsPerSecond(const std::vector<float>& samples, double rate) {
  int rising = 0;
  for (size_t i = 1; i < samples.size(); ++i) rising += samples[i - 1] < 0.0f && samples[i] >= 0.0f;
  return rising / (static_cast<double>(samples.size()) / rate);
}

class EditorEndToEnd : public testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite() {
    scratch = makeScratchFolders("kelo-editor-e2e");
    ASSERT_FALSE(scratch.empty());
    // No session bus here: the file chooser keeps its settings in memory.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    display = std::make_unique<VirtualDisplay>("1920x1000x24");
    setenv("DISPLAY", display->name().c_str(), 1);
  }
  static void TearDownTestSuite() {
    display.reset();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  }

  void SetUp() override {
    tracePath = scratch + "/trace-" + std::to_string(++traceNumber) + ".txt";
    setenv("KELO_EDITOR_TRACE", tracePath.c_str(), 1);
  }

  std::vector<std::string> trace() const { return readLines(tracePath); }

  // Turns the host's loop and its audio, as a running host does, until the
  // condition holds or the wait is over.
  bool turnUntil(const std::vector<PluginHost*>& hosts, const std::function<bool()>& done,
                 double seconds = PAGE_WAIT) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    std::vector<float> left(EDITOR_BLOCK), right(EDITOR_BLOCK);
    while (Clock::now() < end) {
      for (PluginHost* host : hosts) {
        host->idle();
        host->process(EDITOR_BLOCK, {}, nullptr, left.data(), right.data());
        for (const auto& event : host->takeEditEvents()) edits.push_back(event);
      }
      if (done()) return true;
    }
    return done();
  }
  void turnFor(const std::vector<PluginHost*>& hosts, double seconds) {
    turnUntil(hosts, [] { return false; }, seconds);
  }
  bool pageSaidHello(PluginHost& host, int times = 1) {
    return turnUntil({&host}, [&] { return countContaining(trace(), "message plugin hello") >= times; });
  }

  static std::string scratch;
  static std::unique_ptr<VirtualDisplay> display;
  static int traceNumber;
  std::string tracePath;
  std::vector<EditEvent> edits;
};
std::string EditorEndToEnd::scratch;
std::unique_ptr<VirtualDisplay> EditorEndToEnd::display;
int EditorEndToEnd::traceNumber = 0;

TEST_P(EditorEndToEnd, ThePageAppearsInTheHostsWindow) {
  auto host = openProduct(GetParam());
  const auto opened = Clock::now();
  ASSERT_TRUE(host->openEditor(0, 0));
  double paintSeconds = 0;
  EXPECT_TRUE(turnUntil({host.get()}, [&] {
    if (distinctColours(display->name(), 0, 0, 1240, 120) < 100) return false;
    paintSeconds = std::chrono::duration<double>(Clock::now() - opened).count();
    return true;
  }));
  ASSERT_TRUE(pageSaidHello(*host));
  const double helloSeconds = std::chrono::duration<double>(Clock::now() - opened).count();
  // The page answers "hello" with its storage, then asks for its content's size.
  EXPECT_TRUE(turnUntil({host.get()}, [&] { return countContaining(trace(), "message plugin size") > 0; }));
  EXPECT_EQ(countContaining(trace(), "stateChanged('windowStorage'"), 1);
  turnFor({host.get()}, 1.0);  // the page's first frames after its resize
  const auto processes = editorProcesses(helperPids(trace()).at(0));
  const double before = cpuSeconds(processes);
  turnFor({host.get()}, 5.0);
  std::printf("[ measure ] %s: editor idle: helper and web processes %.2f %% of a core, %.0f MiB PSS\n",
              GetParam().c_str(), (cpuSeconds(processes) - before) / 5.0 * 100.0, pssMebibytes(processes));

  const std::string shot = std::string(KELO_SCREENSHOT_DIR) + "/editor-" + GetParam() + ".png";
  fs::remove(shot);
  // The screen as the user sees it, cut to the host's window (at 0, 0): the web
  // view draws into a window of the helper's own, which a grab of ours leaves out.
  uint32_t width = 0, height = 0;
  host->editorSize(width, height);
  EXPECT_EQ(run("import -display " + display->name() + " -window root -crop " + std::to_string(width) + "x" +
                std::to_string(height) + "+0+0 +repage " + shot + " 2>/dev/null"),
            0);
  EXPECT_TRUE(fs::exists(shot));
  // A page drawn, not an empty window: many colours in the picture.
  const std::string colours = scratch + "/colours.txt";
  run("convert " + shot + " -format %k info: > " + colours + " 2>/dev/null");
  const auto counted = readLines(colours);
  ASSERT_FALSE(counted.empty());
  EXPECT_GT(std::atoi(counted[0].c_str()), 500) << "unique colours in " << shot;
  std::printf("[ measure ] %s: editor open to the page's first paint %.2f s, to its hello %.2f s; screenshot %s\n",
              GetParam().c_str(), paintSeconds, helloSeconds, shot.c_str());
  host->closeEditor();
}

TEST_P(EditorEndToEnd, AKnobDraggedIsOneGestureStartingFromTheHostsValue) {
  int x = 0, y = 0;
  ASSERT_TRUE(pagePosition("-", ".knob[data-key=\"k1Decay\"] > :first-child", x, y));
  auto host = openProduct(GetParam());
  const int decay = indexOf(*host, "Pad 1 Decay");
  ASSERT_GE(decay, 0);
  ASSERT_TRUE(host->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*host));
  turnFor({host.get()}, 1.0);

  // The host moves the knob far from its default (0.4 s) while the editor is open.
  const double hostValue = 2.0;
  host->setValue(decay, hostValue);
  turnFor({host.get()}, 1.0);
  edits.clear();

  const auto processes = editorProcesses(helperPids(trace()).at(0));
  const double cpuBefore = cpuSeconds(processes);
  const auto dragStart = Clock::now();
  run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
  for (int step = 1; step <= 8; ++step) {
    run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y - step));
    turnFor({host.get()}, 0.03);
  }
  run("xdotool mouseup 1");
  const double dragSeconds = std::chrono::duration<double>(Clock::now() - dragStart).count();
  const double dragCpu = cpuSeconds(processes) - cpuBefore;
  // The page ends its gesture a moment after the last value.
  ASSERT_TRUE(turnUntil({host.get()}, [&] {
    return !edits.empty() && edits.back().kind == EditEvent::END;
  }, 10.0));

  ASSERT_GE(edits.size(), 3u);
  EXPECT_EQ(edits.front().kind, EditEvent::BEGIN);
  int begins = 0, ends = 0, values = 0;
  for (const auto& event : edits) {
    EXPECT_EQ(event.index, decay);
    begins += event.kind == EditEvent::BEGIN;
    ends += event.kind == EditEvent::END;
    values += event.kind == EditEvent::VALUE;
  }
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_GE(values, 1);
  // Dragged up from the host's value, not from the default: the page had it.
  const double first = edits[1].plain;
  EXPECT_GT(first, hostValue);
  EXPECT_LT(first, hostValue * 1.3);
  EXPECT_NEAR(host->value(decay), edits[edits.size() - 2].plain, 1e-3);

  std::printf("[ measure ] %s: knob drag: helper and web processes %.1f %% of a core over %.2f s\n",
              GetParam().c_str(), dragCpu / dragSeconds * 100.0, dragSeconds);
  host->closeEditor();
}

TEST_P(EditorEndToEnd, TypingReachesThePageAndAUserPresetIsStored) {
  const std::string storageFile = scratch + "/XDG_DATA_HOME/Dunmere/Kelo/window-storage.txt";
  fs::remove(storageFile);
  auto host = openProduct(GetParam());
  ASSERT_TRUE(host->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*host));
  turnFor({host.get()}, 1.0);
  // The header's Save button, then a name typed into the dialog's field.
  run("xdotool mousemove --sync 1202 26 click 1");
  turnFor({host.get()}, 1.0);
  run("xdotool type --delay 30 'Typed kit'");
  run("xdotool key Return");
  ASSERT_TRUE(turnUntil({host.get()}, [&] {
    return countContaining(trace(), "message plugin store lumstedKeloPresets|") > 0;
  }, 10.0)) << "no user preset stored";
  const auto stored = readLines(storageFile);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].rfind("lumstedKeloPresets\t", 0), 0u);
  host->closeEditor();
}

TEST_P(EditorEndToEnd, PadRecordingsReachThePageAcrossReopeningAndProjectReload) {
  const std::string pad3 = padValue(floatBytes(std::vector<float>(48000, 0.25f)));  // 256000 characters
  auto host = openProduct(GetParam());
  ASSERT_TRUE(host->loadState(stateStream({{"note", "60 1"}, {"once", "4"}, {"pad3", pad3}})));
  const auto padMessagesFor = [&](int hellos) {
    return turnUntil({host.get()}, [&] {
      return countContaining(trace(), "message plugin hello") >= hellos &&
             countContaining(trace(), "stateChanged('windowPadDone','Mw==')") >= hellos;
    });
  };

  ASSERT_TRUE(host->openEditor(0, 0));
  ASSERT_TRUE(padMessagesFor(1));
  host->closeEditor();
  ASSERT_TRUE(host->openEditor(0, 0));
  ASSERT_TRUE(padMessagesFor(2));
  host->closeEditor();

  // Saved with the project and loaded into a new instance.
  const auto saved = host->saveState();
  host = openProduct(GetParam());
  ASSERT_TRUE(host->loadState(saved));
  ASSERT_TRUE(host->openEditor(0, 0));
  ASSERT_TRUE(padMessagesFor(3));
  host->closeEditor();

  const auto lines = trace();
  // Each opening: one head (pad 3), four parts of at most 65536 characters, one done.
  EXPECT_EQ(countContaining(lines, "stateChanged('windowPadHead'"), 3);
  EXPECT_EQ(countContaining(lines, "stateChanged('windowPadPart'"), 12);
  // The played note and the play-once count are the plug-in's alone.
  EXPECT_EQ(countContaining(lines, "stateChanged('note'"), 0);
  EXPECT_EQ(countContaining(lines, "stateChanged('once'"), 0);
}

// A sound file the user picks in the editor plays on pad 2, through the
// plug-in, and stays with the project. The page's Load sample button opens the
// web view's own file chooser, where the path is typed as a user would.
TEST_P(EditorEndToEnd, ASampleLoadedInTheEditorPlaysOnItsPadAndStaysWithTheProject) {
  const std::string tone = scratch + "/tone 220.wav";
  ASSERT_EQ(run("sox -n -r 48000 -c 1 -b 16 '" + tone + "' synth 1 sine 220 vol 0.5 2>/dev/null"), 0);
  int tileX = 0, tileY = 0, loadX = 0, loadY = 0;
  ASSERT_TRUE(pagePosition("-", ".pad-tile.pad-2", tileX, tileY));
  ASSERT_TRUE(pagePosition("-", "button.load-sample", loadX, loadY));
  auto host = openProduct(GetParam());
  ASSERT_TRUE(host->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*host));
  turnFor({host.get()}, 1.0);

  clickAt(tileX, tileY);  // pad 2 becomes the selected pad
  turnFor({host.get()}, 0.6);
  // Load sample opens the web view's file chooser; the path goes into its
  // location field in one burst, then Return. The chooser completes folder
  // names while they are typed and now and then takes a mangled path (the page
  // then says it could not read the file): the user picks the file again.
  const auto chooserOpen = [] {
    return run("xdotool search --onlyvisible --name '^Select File$' > /dev/null 2>&1") == 0;
  };
  // Closed when two looks 0.2 s apart both miss it: a search that meets a
  // window as it goes (the completion list) can miss the chooser once.
  const auto chooserClosed = [&] {
    if (chooserOpen()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return !chooserOpen();
  };
  const auto sent = [&] { return countContaining(trace(), "message plugin padend") > 0; };
  for (int attempt = 0; attempt < 5 && !sent(); ++attempt) {
    clickAt(loadX, loadY);
    ASSERT_TRUE(turnUntil({host.get()}, chooserOpen, 10.0)) << "no file chooser";
    run("xdotool key ctrl+l ctrl+a");
    run("xdotool type --delay 0 '" + tone + "'");
    turnFor({host.get()}, 0.3);
    run("xdotool key Return");
    // A path it did not take leaves it open: Escape closes the completion
    // list first, then the chooser (slowly on a busy machine).
    for (int escape = 0; escape < 8 && !turnUntil({host.get()}, chooserClosed, 3.0); ++escape)
      run("xdotool key Escape");
    ASSERT_TRUE(chooserClosed());
    turnUntil({host.get()}, sent, 5.0);
  }
  ASSERT_TRUE(sent()) << "the page sent no recording";
  EXPECT_EQ(countContaining(trace(), "message plugin padbegin 2|"), 1);
  turnFor({host.get()}, 0.5);

  // Pad 2's note plays the tone: its pitch, at about its level.
  const auto pad2 = [](PluginHost& plugin) {
    Audio audio;
    std::vector<float> left(EDITOR_BLOCK), right(EDITOR_BLOCK);
    for (int block = 0; block < 180; ++block) {
      // Whatever the editor played fades over the first 100 blocks, then the note.
      std::vector<MidiMessage> note;
      if (block == 100) note.push_back(MidiMessage{0, 3, {0x90, 38, 127}});
      plugin.process(EDITOR_BLOCK, note, nullptr, left.data(), right.data());
      if (block < 100) continue;
      audio.left.insert(audio.left.end(), left.begin(), left.end());
      audio.right.insert(audio.right.end(), right.begin(), right.end());
    }
    return audio;
  };
  const Audio heard = pad2(*host);
  EXPECT_GT(heard.peak(), 0.1f);
  EXPECT_NEAR(crossingsPerSecond(heard.left, RATE), 220.0, 12.0);

  // Saved with the project: the recording (47999 frames of the 1 s file) is in
  // the state, and a new instance plays it.
  const auto saved = host->saveState();
  host->closeEditor();
  std::string value;
  ASSERT_TRUE(stateValue(saved, "pad2", value));
  const size_t bar = value.rfind('|');
  ASSERT_NE(bar, std::string::npos);
  EXPECT_EQ(value.size() - bar - 1, (47999u * 4 + 2) / 3 * 4);
  auto restored = openProduct(GetParam());
  ASSERT_TRUE(restored->loadState(saved));
  const Audio again = pad2(*restored);
  EXPECT_GT(again.peak(), 0.1f);
  EXPECT_NEAR(crossingsPerSecond(again.left, RATE), 220.0, 12.0);
}

// Write MIDI dragged out of the editor: the page builds the file, the plug-in
// writes it and the helper carries it to another program's window.
TEST_P(EditorEndToEnd, WriteMidiDraggedOutOfTheEditorLandsInAnotherProgram) {
  int tabX = 0, tabY = 0, writeX = 0, writeY = 0;
  ASSERT_TRUE(pagePosition("-", "role=tab[name=\"Rhythm\"]", tabX, tabY));
  ASSERT_TRUE(pagePosition("Rhythm", "button.write-midi", writeX, writeY));
  fs::remove_all(scratch + "/TMPDIR/Kelo Drag");  // each format's file under the same name
  DropTarget target(scratch + "/drop-" + GetParam() + ".txt", 1400, 100, 400, 300);
  auto host = openProduct(GetParam());
  ASSERT_TRUE(host->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*host));
  ASSERT_TRUE(turnUntil({host.get()}, [&] { return !target.line("mapped").empty(); }, 10.0));
  turnFor({host.get()}, 1.0);
  clickAt(tabX, tabY);
  turnFor({host.get()}, 0.5);

  // Pressed on the button, then moved as a hand moves, the host's loop turning.
  run("xdotool mousemove --sync " + std::to_string(writeX) + " " + std::to_string(writeY) + " mousedown 1");
  const int toX = 1600, toY = 250, steps = 40;
  for (int i = 1; i <= steps; ++i) {
    run("xdotool mousemove " + std::to_string(writeX + (toX - writeX) * i / steps) + " " +
        std::to_string(writeY + (toY - writeY) * i / steps));
    turnFor({host.get()}, 0.03);
  }
  run("xdotool mouseup 1");
  ASSERT_TRUE(turnUntil({host.get()}, [&] { return !target.line("dropped ").empty(); }, 10.0))
      << "nothing arrived at the drop target";

  // The default groove, variation A, the page's 4 bars.
  const std::string uri = target.line("dropped ").substr(8);
  EXPECT_NE(uri.find("/Kelo%20Drag/Kelo%20House%20v1%204%20bars.mid"), std::string::npos) << uri;
  const std::string path = scratch + "/TMPDIR/Kelo Drag/Kelo House v1 4 bars.mid";
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 22u) << path;
  EXPECT_EQ(bytes.substr(0, 4), "MThd");
  EXPECT_NE(bytes.find("Kelo House"), std::string::npos) << "the track's name";
  EXPECT_TRUE(turnUntil({host.get()},
                        [&] { return countContaining(trace(), "stateChanged('windowDragDone','1')") > 0; }, 5.0))
      << "the page hears that the drag ended with a drop";
  host->closeEditor();
}

// A closed editor's helper is kept parked for the next editor, one per plug-in
// binary and process (tests/hosts/editor/editor_warm_helper_test.cpp): with one
// parked already, closing an editor ends its helper.
TEST_P(EditorEndToEnd, ClosingTheEditorEndsTheHelperAndItsWebProcessesWhenOneIsParked) {
  auto parking = openProduct(GetParam());
  auto host = openProduct(GetParam());
  ASSERT_TRUE(parking->openEditor(0, 0));  // takes a helper parked before, if any
  ASSERT_TRUE(host->openEditor(660, 0));
  ASSERT_TRUE(turnUntil({parking.get(), host.get()},
                        [&] { return countContaining(trace(), "message plugin hello") >= 2; }));
  parking->closeEditor();
  const auto pids = helperPids(trace());
  ASSERT_EQ(pids.size(), 2u);
  ASSERT_TRUE(processAlive(pids[0])) << "parked";
  const auto processes = editorProcesses(pids[1]);
  EXPECT_GE(processes.size(), 2u) << "the helper and its web process";
  host->closeEditor();
  EXPECT_FALSE(processAlive(pids[1])) << "the helper is reaped when the editor closes";
  EXPECT_TRUE(allGone(processes, 10.0));
}

TEST_P(EditorEndToEnd, TwoInstancesShowTheirEditorsAtOnce) {
  auto first = openProduct(GetParam());
  auto second = openProduct(GetParam());
  ASSERT_TRUE(first->openEditor(0, 0));
  ASSERT_TRUE(second->openEditor(660, 0));
  ASSERT_TRUE(turnUntil({first.get(), second.get()},
                        [&] { return countContaining(trace(), "message plugin hello") >= 2; }));
  const auto pids = helperPids(trace());
  ASSERT_EQ(pids.size(), 2u);
  EXPECT_NE(pids[0], pids[1]);
  first->closeEditor();  // its helper parked
  EXPECT_TRUE(processAlive(pids[1])) << "the other editor stays";
  second->closeEditor();
  EXPECT_FALSE(processAlive(pids[1])) << "one helper is parked already";
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorEndToEnd, testing::Values("VST3", "CLAP"), formatName);
// The shared fixture file brings its own parameterised suite, with no tests here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EachFormat);

using EditorLifetime = EditorEndToEnd;

TEST_F(EditorLifetime, WithoutItsHelperTheEditorSaysSoAndTheSoundGoesOn) {
  // A bundle whose helper program is missing.
  const std::string bundle = scratch + "/no-helper/Kelo.vst3";
  fs::create_directories(fs::path(bundle).parent_path());
  fs::copy(KELO_VST3_BUNDLE, bundle, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::remove(bundle + "/Contents/x86_64-linux/kelo-webview");
  auto host = openVst3(bundle, RATE, EDITOR_BLOCK);
  ASSERT_TRUE(host->openEditor(0, 0));
  turnFor({host.get()}, 1.0);
  uint32_t width = 0, height = 0;
  host->editorSize(width, height);
  // One line of text on the editor's background: a few colours, not a page.
  const int colours = distinctColours(display->name(), 0, 0, static_cast<int>(width), 80);
  EXPECT_GE(colours, 2);
  EXPECT_LT(colours, 20);
  EXPECT_TRUE(helperPids(trace()).empty());
  // A kick sounds, with the editor open and after it closed.
  const auto kickPeak = [&] {
    float peak = render(*host, EDITOR_BLOCK, noteOn(0, 36, 100)).peak();
    for (int block = 1; block < 40; ++block) peak = std::max(peak, render(*host, EDITOR_BLOCK).peak());
    return peak;
  };
  EXPECT_GT(kickPeak(), 0.05f);
  host->closeEditor();
  EXPECT_GT(kickPeak(), 0.05f);
}

TEST_F(EditorLifetime, AProgramTheHostLoadsReachesThePageWithItsValues) {
  auto host = openProduct("VST3");
  ASSERT_TRUE(host->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*host));
  // Past the editor's re-send rounds (80 idle calls): what follows is the program's doing.
  turnFor({host.get()}, 3.0);
  const size_t before = trace().size();
  ASSERT_TRUE(host->loadProgram(5));
  ASSERT_TRUE(turnUntil({host.get()}, [&] { return countContaining(trace(), "programLoaded(5)") == 1; }, 10.0));
  turnFor({host.get()}, 0.5);
  const auto lines = trace();
  const std::vector<std::string> after(lines.begin() + static_cast<long>(before), lines.end());
  EXPECT_GE(countContaining(after, "parameterChanged("), 226) << "the program's values follow it";
  host->closeEditor();
}

TEST_F(EditorLifetime, KillingTheHostEndsTheHelper) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t hostPid = fork();
  ASSERT_GE(hostPid, 0);
  if (hostPid == 0) {
    // The host: opens the editor, reports its helper, then runs until killed.
    close(pipeFds[0]);
    auto host = openProduct("VST3");
    if (!host->openEditor(0, 0) || !pageSaidHello(*host)) _exit(1);
    const auto pids = helperPids(trace());
    const std::string text = std::to_string(pids.empty() ? 0 : pids[0]) + "\n";
    if (write(pipeFds[1], text.data(), text.size()) < 0) _exit(1);
    for (;;) turnFor({host.get()}, 1.0);
  }
  close(pipeFds[1]);
  char text[32] = {};
  const ssize_t got = read(pipeFds[0], text, sizeof text - 1);
  close(pipeFds[0]);
  ASSERT_GT(got, 0) << "the host opened no editor";
  const pid_t helper = std::atoi(text);
  ASSERT_GT(helper, 0);
  const auto processes = editorProcesses(helper);
  kill(hostPid, SIGKILL);
  waitpid(hostPid, nullptr, 0);
  EXPECT_TRUE(allGone(processes, 10.0)) << "helper and web processes after the host died";
}

TEST_F(EditorLifetime, OpeningAndClosingFiftyTimesLeavesNothingBehind) {
  auto host = openProduct("VST3");
  // Warm up: the first editor loads the display's and the binary's libraries.
  ASSERT_TRUE(host->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*host, 1));
  host->closeEditor();
  const int descriptors = openDescriptorCount();
  const long resident = residentKilobytes();
  const size_t children = descendants(getpid()).size();

  for (int round = 2; round <= 51; ++round) {
    ASSERT_TRUE(host->openEditor(0, 0));
    ASSERT_TRUE(pageSaidHello(*host, round)) << "round " << round;
    host->closeEditor();
  }
  // Each closed editor parks its helper for the next one (unless parking failed):
  // at most one helper runs, parked, as after the warm-up.
  const auto lines = trace();
  const auto pids = helperPids(lines);
  EXPECT_EQ(pids.size(), 51u);
  const std::set<pid_t> helpers(pids.begin(), pids.end());
  int running = 0;
  for (pid_t pid : helpers) running += processAlive(pid);
  EXPECT_LE(running, 1) << "helpers left running";
  EXPECT_LE(descendants(getpid()).size(), children);
  EXPECT_LE(openDescriptorCount(), descriptors);
  const long grown = residentKilobytes() - resident;
  std::printf("[ measure ] 50 editors opened and closed: host resident memory %+ld kB; %d served by a "
              "parked helper, %zu helpers started\n",
              grown, countContaining(lines, "helper reused "), helpers.size());
  EXPECT_LT(grown, 16 * 1024) << "kB grown over 50 editors";
}

}  // namespace
}  // namespace kelo::hosts
