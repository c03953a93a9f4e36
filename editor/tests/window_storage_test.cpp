// The window storage file on disk: its form, the page's "store" messages, the
// lock across processes, whole writes, and a damaged file kept aside.
#include "window_storage.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <regex>

#include "base64.h"
#include "recording_framework.hpp"
#include "scratch_folder.hpp"
#include "test_window.hpp"

// POSIX leaves it to the program to declare this; startWriter passes it on so that a child gets
// this process's environment unchanged.
extern char** environ;

namespace kelo::testing {
namespace {

constexpr char FILE_NAME[] = "window-storage.txt";

// The messages go to one window in order, so a later one can change or remove what an earlier one
// stored.
struct StoreSequence {
  const char* name;
  std::vector<std::string> messages;  // after "plugin "
  std::optional<std::string> file;    // nothing: no file written
};

// The refused cases guard the file's form: a tab ends a key and a line feed ends an entry, so
// either one inside a key or value would shift what the next reader sees.
TEST(WindowStorage, StoreMessagesGiveTheFile) {
  const StoreSequence cases[] = {
      {"sorted whatever the order", {"store B|eQ==", "store A|eA=="}, "A\teA==\nB\teQ==\n"},
      {"byte order, not letters",
       {"store b|eA==", "store B|eA==", "store \xC3\xA9|eA=="},
       "B\teA==\nb\teA==\n\xC3\xA9\teA==\n"},
      {"the last store wins", {"store A|eA==", "store A|eQ=="}, "A\teQ==\n"},
      {"an empty value removes", {"store A|eA==", "store B|eQ==", "store A|"}, "B\teQ==\n"},
      {"removing a missing key", {"store A|"}, ""},
      {"tab in the key", {"store A\tB|eA=="}, std::nullopt},
      {"line feed in the key", {"store A\nB|eA=="}, std::nullopt},
      {"control character in the key", {"store A\rB|eA=="}, std::nullopt},
      {"bar first", {"store |eA=="}, std::nullopt},
      {"no bar", {"store AeA=="}, std::nullopt},
      // The key ends at the first bar; the rest is not Base64 and would not be the page's.
      {"bar in the value", {"store A|eA==|eQ=="}, std::nullopt},
      {"tab in the value", {"store A|eA\t=="}, std::nullopt},
      {"line feed in the value", {"store A|eA\n=="}, std::nullopt},
      {"quote in the value", {"store A|e'A"}, std::nullopt},
      {"blanks in the key", {"store my key|eA=="}, "my key\teA==\n"},
  };
  for (const StoreSequence& c : cases) {
    ScratchFolder data;
    RecordingFramework framework;
    TestWindow window(framework, data.path());
    for (const std::string& message : c.messages) window.intake("plugin " + message);
    window.uiIdle();
    // An accepted message leaves a file even when no entry remains: "store A|" ends in an
    // existing, empty file. A refused message must not create one, so existence is checked apart
    // from the content.
    const bool exists = std::filesystem::exists(data.file(FILE_NAME));
    EXPECT_EQ(exists, c.file.has_value()) << c.name;
    if (exists && c.file) EXPECT_EQ(readFile(data.file(FILE_NAME)), *c.file) << c.name;
    EXPECT_TRUE(framework.calls.empty()) << c.name;  // nothing is answered
    EXPECT_TRUE(window.handled.empty()) << c.name;
  }
}

struct ParseCase {
  const char* name;
  std::string text;
  std::optional<StorageEntries> entries;
};

// One bad line refuses the whole text: "A\teA==\nB\n" gives nothing at all, not the sound entry A.
// Empty text is different, as it is a valid storage without entries.
TEST(WindowStorage, ParsesOnlyItsOwnForm) {
  // The NUL cases pass their length because a plain C string would end at the NUL: A, tab, e, NUL,
  // A, two equals signs and the line feed make 8 bytes.
  const ParseCase cases[] = {
      {"empty", "", StorageEntries{}},
      {"entries", "A\teA==\nB\teQ==\n", StorageEntries{{"A", "eA=="}, {"B", "eQ=="}}},
      {"last line of a key wins", "A\teA==\nB\teQ==\nA\teg==\n",
       StorageEntries{{"A", "eg=="}, {"B", "eQ=="}}},
      {"empty value removes", "A\teA==\nA\t\n", StorageEntries{}},
      {"unsorted is still read", "B\teQ==\nA\teA==\n",
       StorageEntries{{"A", "eA=="}, {"B", "eQ=="}}},
      {"truncated", "A\teA==\nB\teQ", std::nullopt},
      {"line without tab", "A\teA==\nB\n", std::nullopt},
      {"empty line", "A\teA==\n\n", std::nullopt},
      {"empty key", "\teA==\n", std::nullopt},
      {"NUL in the value", std::string("A\te\0A==\n", 8), std::nullopt},
      {"NUL in the key", std::string("A\0\teA==\n", 8), std::nullopt},
      {"second tab", "A\teA==\tx\n", std::nullopt},
      {"carriage return", "A\teA==\r\n", std::nullopt},
      {"not Base64", "A\thello world\n", std::nullopt},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(parseWindowStorage(c.text), c.entries) << c.name;
  // Keys come out in byte order, B (0x42) before a (0x61) before b (0x62). An empty value is still
  // written as a key and a tab; parsing that line removes the key, so formatting and parsing do
  // not mirror each other there.
  EXPECT_EQ(formatWindowStorage({{"b", "Yg=="}, {"B", "Qg=="}, {"a b", ""}}),
            "B\tQg==\na b\t\nb\tYg==\n");
}

// XDG_DATA_HOME counts only when it is an absolute path, and a slash at its end is not doubled.
// Otherwise the folder hangs below HOME, and without an absolute HOME the result is empty, the
// value NoFolderStaysEmpty passes to the storage.
TEST(WindowStorage, FolderFromTheEnvironment) {
  struct Case {
    std::optional<std::string> dataHome, home;
    std::string folder;
  };
  const Case cases[] = {
      {"/data", "/home/u", "/data/Dunmere/Kelo"},
      {"/data/", "/home/u", "/data/Dunmere/Kelo"},
      {"relative", "/home/u", "/home/u/.local/share/Dunmere/Kelo"},
      {"", "/home/u", "/home/u/.local/share/Dunmere/Kelo"},
      {std::nullopt, "/home/u", "/home/u/.local/share/Dunmere/Kelo"},
      {std::nullopt, "relative", ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(windowStorageFolder(), c.folder) << c.dataHome.value_or("(unset)");
  }
}

TEST(WindowStorage, WindowCreatesItsDataFolder) {
  ScratchFolder scratch;
  // Three levels below the scratch folder, so the parents have to be created along with the last
  // folder.
  const std::string folder = scratch.file("share/Dunmere/Kelo");
  RecordingFramework framework;
  TestWindow window(framework, folder);
  window.intake("plugin store A|eA==");
  window.uiIdle();
  EXPECT_EQ(readFile(folder + "/" + FILE_NAME), "A\teA==\n");
}

// Does not wait for the child: the caller must pass the returned pid to exitCode, or the ended
// process stays behind as a zombie. The cast is needed because posix_spawn takes pointers to
// non-const text, which it does not change.
pid_t startWriter(const std::string& folder, const std::string& prefix, int count) {
  const std::string countText = std::to_string(count);
  const char* argv[] = {KELO_STORAGE_WRITER, folder.c_str(), prefix.c_str(), countText.c_str(),
                        nullptr};
  pid_t pid = -1;
  // posix_spawn returns the error number itself and does not report through errno, so 0 is the
  // only success.
  EXPECT_EQ(
      posix_spawn(&pid, KELO_STORAGE_WRITER, nullptr, nullptr, const_cast<char**>(argv), environ),
      0);
  return pid;
}

// Waits for the child and reaps it, so it may be called once per pid and only after the last call
// of running. A child killed by a signal gives -1, which no exit status can equal, since those run
// from 0 to 255.
int exitCode(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Still running (an ended process stays waitable for exitCode).
bool running(pid_t pid) {
  // With WNOHANG, waitid returns 0 whether or not the child has ended; only si_pid tells the two
  // apart. It starts at zero so that a value left untouched reads as still running.
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// Two processes each store 500 keys while this one reads, locked and unlocked:
// no store is lost, and no reader ever sees a part of a file.
TEST(WindowStorage, TwoProcessesStoringAtOnceLoseNothing) {
  ScratchFolder data;
  constexpr int COUNT = 500;
  const pid_t first = startWriter(data.path(), "first ", COUNT);
  const pid_t second = startWriter(data.path(), "second ", COUNT);
  const WindowStorage storage(data.path());
  // The writers only add keys, so neither count may ever shrink. A smaller one would mean that a
  // writer replaced the file from an outdated copy.
  size_t lockedSeen = 0, unlockedSeen = 0;
  int snapshots = 0;
  while (running(first) || running(second)) {
    const size_t locked = storage.read().size();
    EXPECT_GE(locked, lockedSeen);
    lockedSeen = locked;
    // Straight from the file, without the lock: a rename shows the old file or the new one.
    const std::string text = readFile(data.file(FILE_NAME));
    const auto unlocked = parseWindowStorage(text);
    ASSERT_TRUE(unlocked.has_value()) << "a reader saw: " << text.substr(0, 80);
    EXPECT_GE(unlocked->size(), unlockedSeen);
    unlockedSeen = unlocked->size();
    ++snapshots;
  }
  EXPECT_EQ(exitCode(first), 0);
  EXPECT_EQ(exitCode(second), 0);

  const StorageEntries entries = storage.read();
  // Two prefixes with 500 numbers each give 1000 different keys, so one lost store shows in the
  // size. ASSERT stops here because entries.at below throws for a missing key.
  ASSERT_EQ(entries.size(), 2u * COUNT) << "after " << snapshots << " snapshots";
  for (const char* prefix : {"first ", "second "}) {
    for (int i = 0; i < COUNT; ++i) {
      const std::string key = prefix + std::to_string(i);
      EXPECT_EQ(entries.at(key), encodeBase64("value of " + key));
    }
  }
  // No scratch file left behind, nothing set aside.
  EXPECT_EQ(folderEntries(data.path()),
            (std::vector<std::string>{"window-storage.lock", FILE_NAME}));
}

struct Damage {
  const char* name;
  std::string bytes;
};

// Most of these files begin with a sound line, "A\teA==", and still read as empty: nothing is
// salvaged from a damaged file, but its bytes stay available under another name.
TEST(WindowStorage, DamagedFileIsKeptAsideAndAFreshOneStarted) {
  const Damage cases[] = {
      {"truncated", "A\teA==\nB\teQ"},
      {"NUL byte", std::string("A\teA==\nB\te\0Q==\n", 15)},
      {"line without tab", "A\teA==\nB eQ==\n"},
      {"value not Base64", "A\teA==\nB\t{\"x\":1}\n"},
      {"key with control character", "A\x1b[1m\teA==\n"},
  };
  // The time of day is not fixed here, so the digits are matched by pattern, with room for a
  // second number. regex_match needs the whole name to fit, which leaves out the store and its
  // lock.
  const std::regex asideName(R"(window-storage\.txt\.damaged-\d+(-\d+)?)");
  for (const Damage& c : cases) {
    ScratchFolder data;
    writeFile(data.file(FILE_NAME), c.bytes);
    const WindowStorage storage(data.path());
    EXPECT_TRUE(storage.read().empty()) << c.name;
    // Reading alone moves the file away; it does not take a store to do so.
    EXPECT_FALSE(std::filesystem::exists(data.file(FILE_NAME))) << c.name;

    EXPECT_TRUE(storage.store("K", "eA==")) << c.name;
    EXPECT_EQ(readFile(data.file(FILE_NAME)), "K\teA==\n") << c.name;
    std::vector<std::string> aside;
    for (const std::string& entry : folderEntries(data.path())) {
      if (std::regex_match(entry, asideName)) aside.push_back(entry);
    }
    // Exactly one: the store after the read finds no damaged file any more and must not set a
    // second one aside. ASSERT also protects the access to aside[0] below.
    ASSERT_EQ(aside.size(), 1u) << c.name;
    EXPECT_EQ(readFile(data.file(aside[0])), c.bytes) << c.name;
  }
}

// The three rounds follow at once, so names that differ only by a coarse clock could collide, and
// a rename would then silently replace the earlier file.
TEST(WindowStorage, DamagedFilesNeverReplaceOneAnother) {
  ScratchFolder data;
  const WindowStorage storage(data.path());
  const std::vector<std::string> damaged = {"one", "two", "three"};
  for (const std::string& bytes : damaged) {
    // The read of the round before has moved the file away, so this creates it anew. None of the
    // three texts has a tab or a line feed, which makes them damaged.
    writeFile(data.file(FILE_NAME), bytes);
    EXPECT_TRUE(storage.read().empty());
  }
  std::vector<std::string> kept;
  for (const std::string& entry : folderEntries(data.path())) {
    if (entry.starts_with("window-storage.txt.damaged-"))
      kept.push_back(readFile(data.file(entry)));
  }
  // Sorted because the names need not list the files in the order they were written;
  // alphabetically "three" comes before "two".
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"one", "three", "two"}));
}

// A failed read is treated like damage, not like an empty storage. The store can succeed only once
// the folder has been moved, since rename refuses to put a file over a folder.
TEST(WindowStorage, UnreadableFileIsKeptAside) {
  ScratchFolder data;
  std::filesystem::create_directory(data.file(FILE_NAME));  // reads fail: a folder in its place
  const WindowStorage storage(data.path());
  EXPECT_TRUE(storage.read().empty());
  EXPECT_TRUE(storage.store("K", "eA=="));
  EXPECT_EQ(readFile(data.file(FILE_NAME)), "K\teA==\n");
  EXPECT_EQ(folderEntries(data.path()).size(), 3u);  // the store, its lock, the folder set aside
}

// With no folder to use, a store reports failure and a read finds nothing, so a caller needs no
// check of its own.
TEST(WindowStorage, NoFolderStaysEmpty) {
  const WindowStorage storage("");
  EXPECT_FALSE(storage.store("K", "eA=="));
  EXPECT_TRUE(storage.read().empty());
}

}  // namespace
}  // namespace kelo::testing
