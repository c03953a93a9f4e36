// "Write MIDI Pattern" through the hosts: every change after the first half
// second writes one Standard MIDI File into "Kelo Patterns" in the documents
// folder, named after groove, take, length and time; nothing is written before,
// and a folder that cannot be made writes nothing while audio goes on.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "allocation_count.h"
#include "hosts_fixture.h"
#include "kelo_params_table.h"

namespace kelo::hosts {
namespace {

namespace fs = std::filesystem;

constexpr int WRITE = 3, BARS = 2, VARIATION = 1;

// A home folder of the test's own, so files land where the test looks.
class Home {
 public:
  explicit Home(const std::string& name) : path(fs::temp_directory_path() / ("kelo-pattern-" + name + "-" +
                                                                            std::to_string(getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
    setenv("HOME", path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path / "config").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
  }
  // Detached writers may still be finishing a file: retry for a moment, never throw.
  ~Home() {
    for (int i = 0; i < 50; ++i) {
      std::error_code error;
      fs::remove_all(path, error);
      if (!error && !fs::exists(path, error)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  fs::path patterns() const { return path / "Documents" / "Kelo Patterns"; }
  fs::path path;
};

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// A writer's file before it is moved into place under its name.
bool isTemporary(const fs::path& file) { return file.filename().string().rfind(".kelo-", 0) == 0; }

// The worker is detached: wait until `count` files are there and none is still
// being written (or a second passes).
std::vector<fs::path> waitForFiles(const fs::path& folder, size_t count) {
  for (int i = 0; i < 100; ++i) {
    const std::vector<fs::path> files = filesIn(folder);
    if (files.size() >= count && std::none_of(files.begin(), files.end(), isTemporary)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return filesIn(folder);
}

std::vector<uint8_t> bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void pastHalfASecond(PluginHost& host) {
  for (int frames = 0; frames <= 24000; frames += BLOCK) render(host, BLOCK);
}

bool contains(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST_P(EachFormat, EveryChangeAfterHalfASecondWritesOneFile) {
  Home home(GetParam() + "-changes");
  auto host = open(GetParam());
  render(*host, BLOCK);
  host->setValue(WRITE, 1.0);  // within the first half second: stored, no file
  render(*host, BLOCK);
  EXPECT_EQ(host->value(WRITE), 1.0);
  pastHalfASecond(*host);
  EXPECT_TRUE(waitForFiles(home.patterns(), 1).empty());

  host->setValue(BARS, 0.0);  // 1 bar
  host->setValue(WRITE, 0.0);
  render(*host, BLOCK);
  auto files = waitForFiles(home.patterns(), 1);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                               std::regex(R"(Kelo House v1 1 bar \d{4}-\d\d-\d\d \d{6}\.mid)")))
      << files[0];

  host->setValue(BARS, 3.0);  // 8 bars
  host->setValue(VARIATION, 2.0);
  host->setValue(WRITE, 1.0);
  render(*host, BLOCK);
  files = waitForFiles(home.patterns(), 2);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(std::regex_match(files[1].filename().string(),
                               std::regex(R"(Kelo House v3 8 bars \d{4}-\d\d-\d\d \d{6}\.mid)")))
      << files[1];

  host->setValue(WRITE, 1.0);  // the value it has: no request
  render(*host, BLOCK);
  EXPECT_EQ(waitForFiles(home.patterns(), 3).size(), 2u);

  // 120 bpm without transport: 500000 µs per quarter; the track is named after the groove.
  const std::vector<uint8_t> bytes = bytesOf(files[0]);
  ASSERT_GT(bytes.size(), 14u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MThd");
  EXPECT_TRUE(contains(bytes, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));
  const std::string track = "Kelo House";
  EXPECT_TRUE(contains(bytes, std::vector<uint8_t>(track.begin(), track.end())));
}

TEST_P(EachFormat, TheHostTempoAndTheGroovesLabelNameTheFile) {
  Home home(GetParam() + "-names");
  auto host = open(GetParam());
  Transport transport;
  transport.bpm = 90.0;
  host->setValue(HOST_SIDE + P_groove, 10.0);  // "Bembé 12/8"
  render(*host, BLOCK, {}, &transport);
  for (int frames = 0; frames <= 24000; frames += BLOCK) render(*host, BLOCK, {}, &transport);
  host->setValue(WRITE, 1.0);
  render(*host, BLOCK, {}, &transport);
  const auto files = waitForFiles(home.patterns(), 1);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().rfind("Kelo Bembé 12-8 v1 4 bars ", 0), 0u) << files[0];
  const std::vector<uint8_t> bytes = bytesOf(files[0]);
  const std::string track = "Kelo Bembé 12/8";
  EXPECT_TRUE(contains(bytes, std::vector<uint8_t>(track.begin(), track.end())));
  EXPECT_TRUE(contains(bytes, {0x00, 0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2B}));  // 666667 µs
}

TEST_P(EachFormat, TheDocumentsFolderComesFromTheUsersDirectories) {
  Home home(GetParam() + "-xdg");
  fs::create_directories(home.path / "config");
  std::ofstream(home.path / "config" / "user-dirs.dirs") << "# user dirs\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
  auto host = open(GetParam());
  pastHalfASecond(*host);
  host->setValue(WRITE, 1.0);
  render(*host, BLOCK);
  EXPECT_EQ(waitForFiles(home.path / "Papers" / "Kelo Patterns", 1).size(), 1u);
}

TEST_P(EachFormat, AFolderThatCannotBeMadeWritesNothingAndAudioGoesOn) {
  Home home(GetParam() + "-blocked");
  std::ofstream(home.path / "Documents") << "a file where the folder would be";
  auto host = open(GetParam());
  pastHalfASecond(*host);
  host->setValue(WRITE, 1.0);
  render(*host, BLOCK);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(fs::is_regular_file(home.path / "Documents"));
  EXPECT_GT(render(*host, BLOCK, {midi(0, 0x90, 36, 127)}).peak(), 0.01f);
}

TEST_P(EachFormat, EachRequestRendersThePatternOnce) {
  Home home(GetParam() + "-requests");
  auto host = open(GetParam(), Build::PROBE);
  host->setValue(WRITE, 1.0);
  render(*host, BLOCK);
  pastHalfASecond(*host);
  takeLog(*host);
  const double values[] = {0.0, 1.0, 1.0, 0.0, 0.0};
  for (double v : values) {
    host->setValue(WRITE, v);
    render(*host, BLOCK);
  }
  EXPECT_EQ(linesStarting(takeLog(*host), {"generatePattern"}),
            (std::vector<std::string>{"generatePattern 4 0", "generatePattern 4 0", "generatePattern 4 0"}));
  waitForFiles(home.patterns(), 1);
}

// The block that asks for a pattern file allocates no more than a block with
// another value change: the job goes to a waiting writer thread through slots
// made with the instance, and four requests in blocks in a row are all written.
TEST_P(EachFormat, APatternRequestAllocatesNothingOnTheAudioThread) {
  Home home(GetParam() + "-no-allocation");
  auto host = open(GetParam());
  pastHalfASecond(*host);
  Audio audio;
  audio.left.assign(BLOCK, 0.0f);
  audio.right.assign(BLOCK, 0.0f);
  const auto block = [&] { host->process(BLOCK, {}, nullptr, audio.left.data(), audio.right.data()); };
  host->setValue(VARIATION, 1.0);
  block();  // the first change of each kind may set things up

  for (int round = 0; round < 4; ++round) {
    host->setValue(VARIATION, round % 2 == 0 ? 2.0 : 1.0);
    const int plain = allocationsDuring(block);
    host->setValue(BARS, static_cast<double>(round));
    host->setValue(WRITE, round % 2 == 0 ? 1.0 : 0.0);
    const int request = allocationsDuring(block);
    EXPECT_EQ(request, plain) << "round " << round;
  }
  EXPECT_EQ(waitForFiles(home.patterns(), 4).size(), 4u);
}

// A whole Standard MIDI File of one track: the header, a track length that
// matches the file's size, and the end-of-track event last.
bool isWholePatternFile(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 25 || std::string(bytes.begin(), bytes.begin() + 4) != "MThd") return false;
  const uint32_t trackLength = uint32_t{bytes[18]} << 24 | uint32_t{bytes[19]} << 16 | uint32_t{bytes[20]} << 8 | bytes[21];
  const size_t n = bytes.size();
  return std::string(bytes.begin() + 14, bytes.begin() + 18) == "MTrk" && trackLength + 22 == n &&
         bytes[n - 3] == 0xFF && bytes[n - 2] == 0x2F && bytes[n - 1] == 0x00;
}

// In a child process, after its instance is gone: until the writer has put its
// file in place (a pattern file written since `start`, no temporary file left),
// or five seconds pass. A fixed wait could end the process mid-file on a busy
// machine.
void waitForTheWriter(const fs::path& folder, fs::file_time_type start) {
  for (int i = 0; i < 500; ++i) {
    bool written = false, writing = false;
    for (const fs::path& file : filesIn(folder)) {
      std::error_code error;
      if (file.extension() == ".mid" && fs::last_write_time(file, error) >= start) written = true;
      if (isTemporary(file)) writing = true;
    }
    if (written && !writing) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// In a child process: make an instance, ask it for a pattern file, and end as
// `ending` says. Returns how the child ended: 0 for a clean exit, else the
// signal that ended it (or 100 + its exit code).
enum class Ending { UNLOAD_AT_ONCE, EXIT_AT_ONCE, DISK_FULL };
int childAskingForAFile(const std::string& format, Ending ending, const fs::path& patterns) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      const fs::file_time_type start = fs::file_time_type::clock::now();
      if (ending == Ending::DISK_FULL) {
        // Files stop growing at 64 bytes: every write stops in the middle of its file.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      auto host = open(format, Build::PRODUCT, OnClose::UNLOAD);
      pastHalfASecond(*host);
      host->setValue(WRITE, 1.0);
      render(*host, BLOCK);
      if (ending == Ending::EXIT_AT_ONCE) _exit(0);  // the writer may be anywhere in its file
      if (ending == Ending::UNLOAD_AT_ONCE) {
        host.reset();  // destroyed and unloaded at once
        waitForTheWriter(patterns, start);  // the writer runs on
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the writer runs into the limit
      }
      _exit(0);
    } catch (...) {
      _exit(1);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  return WEXITSTATUS(status) == 0 ? 0 : 100 + WEXITSTATUS(status);
}

TEST_P(EachFormat, UnloadingRightAfterAPatternRequestNeverCrashesTheHost) {
  Home home(GetParam() + "-unload");
  constexpr int RUNS = 20;
  int crashes = 0;
  for (int run = 0; run < RUNS; ++run) {
    crashes += childAskingForAFile(GetParam(), Ending::UNLOAD_AT_ONCE, home.patterns()) != 0;
  }
  EXPECT_EQ(crashes, 0) << "of " << RUNS << " hosts";
  // The writers outlived their instances and finished their files.
  const auto files = waitForFiles(home.patterns(), 1);
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) EXPECT_TRUE(isWholePatternFile(bytesOf(file))) << file;
}

TEST_P(EachFormat, AWriteEndingMidFileLeavesNoPartialPatternFile) {
  Home home(GetParam() + "-exit");
  for (Ending ending : {Ending::EXIT_AT_ONCE, Ending::DISK_FULL}) {
    for (int run = 0; run < 10; ++run) ASSERT_EQ(childAskingForAFile(GetParam(), ending, home.patterns()), 0);
  }
  for (const fs::path& file : filesIn(home.patterns())) {
    if (file.extension() == ".mid") EXPECT_TRUE(isWholePatternFile(bytesOf(file))) << file;
  }
}

// Two writes of one name (same groove, take and length within one second, at
// two tempos) leave whole files, each of them one of the two patterns.
TEST_P(EachFormat, TwoWritesOfOneNameNeverMixTheirBytes) {
  Home home(GetParam() + "-same-name");
  auto host = open(GetParam());
  host->setValue(BARS, 5.0);  // 32 bars of every lane at full density: files of some 30 KB
  host->setValue(HOST_SIDE + P_density, 1.0);
  for (int lane = 0; lane < 8; ++lane) host->setValue(HOST_SIDE + P_r1Mode + 7 * lane, 1.0);
  Transport at120, at90;
  at90.bpm = 90.0;
  for (int frames = 0; frames <= 24000; frames += BLOCK) render(*host, BLOCK, {}, &at120);
  for (int round = 0; round < 10; ++round) {
    host->setValue(WRITE, 1.0);
    render(*host, BLOCK, {}, &at120);
    host->setValue(WRITE, 0.0);
    render(*host, BLOCK, {}, &at90);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto files = filesIn(home.patterns());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    ASSERT_EQ(file.extension(), ".mid") << "no writer's scratch file is left: " << file;
    const std::vector<uint8_t> bytes = bytesOf(file);
    EXPECT_TRUE(isWholePatternFile(bytes)) << file;
    EXPECT_TRUE(contains(bytes, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}) !=
                contains(bytes, {0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2B}))
        << "one tempo, 120 or 90 bpm: " << file;
  }
}

}  // namespace
}  // namespace kelo::hosts
