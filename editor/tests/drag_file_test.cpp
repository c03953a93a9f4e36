// Dragging the pattern out: the file KeloUI writes for "dragmidi", its name and
// folder, and what it never touches.
#include "drag_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base64.h"
#include "kelo_ui.hpp"
#include "recording_framework.hpp"
#include "scratch_folder.hpp"
#include "test_window.hpp"

namespace kelo::testing {
namespace {

namespace fs = std::filesystem;

// The length is given because the data contains zero bytes: without it the string would end after
// "MThd", 4 bytes instead of 14.
const std::string MIDI = std::string("MThd\0\0\0\6\0\0\0\1\1\xE0", 14);

// The members are built in the order they are declared, so ui must stay last: its initializer uses
// the three above it. folder is only a path at this point; nothing has created it yet.
struct DragEditor {
  ScratchFolder scratch;
  RecordingFramework framework;
  std::string folder = scratch.file("Kelo Drag");
  KeloUI ui{framework, SITE, scratch.file("data"), folder};

  // The paths of the drags started for the messages.
  std::vector<std::string> drag(const std::vector<std::string>& messages) {
    // All messages are queued first and then handled in a single idle call, so repeated drags
    // follow each other directly.
    for (const std::string& message : messages) ui.intake("plugin " + message);
    ui.uiIdle();
    std::vector<std::string> paths;
    // take empties the record, so a second call to drag returns only its own paths.
    for (const std::string& call : framework.take()) {
      if (call.starts_with("drag ")) paths.push_back(call.substr(5));
    }
    return paths;
  }
};

// The number goes in front of the last dot, so "Kelo House.v2.mid" becomes "Kelo House.v2 2.mid";
// a name without a dot gets it at the end. Counting starts at 2 because the first file keeps the
// plain name.
TEST(DragOut, RepeatedDragsNumberTheFiles) {
  struct Case {
    std::string name;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"x.mid", {"x.mid", "x 2.mid", "x 3.mid"}},
      {"Kelo House.v2.mid", {"Kelo House.v2.mid", "Kelo House.v2 2.mid", "Kelo House.v2 3.mid"}},
      {"name", {"name", "name 2", "name 3"}},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so that the numbering starts over.
    DragEditor editor;
    const std::string message = "dragmidi " + c.name + "|" + encodeBase64(MIDI);
    const auto paths = editor.drag({message, message, message});
    ASSERT_EQ(paths.size(), 3u) << c.name;
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(paths[k], editor.folder + "/" + c.files[k]);
      EXPECT_EQ(readFile(paths[k]), MIDI) << paths[k];
    }
  }
}

// An empty part after the bar is valid data of length zero, unlike a message with no bar at all.
TEST(DragOut, EmptyDataStillDragsAnEmptyFile) {
  DragEditor editor;
  const auto paths = editor.drag({"dragmidi x.mid|"});
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(paths[0]));
  EXPECT_EQ(fs::file_size(paths[0]), 0u);
}

TEST(DragOut, StrayCharactersInTheDataAreSkipped) {
  DragEditor editor;
  std::string data = encodeBase64(MIDI);
  // Five bytes go in after the third character, splitting the first group of four. The decoder has
  // to skip them without losing its place in the group.
  data.insert(3, "\n*\xC3\xA9 ");
  const auto paths = editor.drag({"dragmidi x.mid|" + data});
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(readFile(paths[0]), MIDI);
}

TEST(DragOut, NoBarNoFile) {
  DragEditor editor;
  EXPECT_TRUE(editor.drag({"dragmidi x.mid", "dragmidi", "dragmidi "}).empty());
  // The folder is created only for a drag that has data, so a refused message leaves no trace on
  // disk.
  EXPECT_FALSE(fs::exists(editor.folder));
}

TEST(DragOut, FolderCreatedForThisUserOnly) {
  DragEditor editor;
  ASSERT_EQ(editor.drag({"dragmidi x.mid|AA=="}).size(), 1u);
  // lstat looks at the entry itself and not at what a link points to. The mask 0777 cuts off the
  // file type bits.
  struct stat info {};
  ASSERT_EQ(lstat(editor.folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A bad name is replaced as a whole, never repaired: "a/b.mid" does not become "b.mid". Valid
// UTF-8 is kept as it is, while malformed bytes lead to the fallback.
TEST(DragOut, NamesThatReachOutsideBecomeTheFallback) {
  // 296 + 4 makes 300 bytes, which is too long; the name below shows that 200 bytes are still
  // accepted.
  const std::string longName = std::string(296, 'a') + ".mid";
  const std::string longest = std::string(196, 'b') + ".mid";  // 200 bytes: still a name
  struct Case {
    std::string name;
    std::string file;
  };
  const Case cases[] = {
      {"../x.mid", "Kelo Pattern.mid"},
      {"../../../../../../tmp/x.mid", "Kelo Pattern.mid"},
      {"a/b.mid", "Kelo Pattern.mid"},
      {"/etc/x.mid", "Kelo Pattern.mid"},
      {"a\\b.mid", "Kelo Pattern.mid"},
      {"..", "Kelo Pattern.mid"},
      {".", "Kelo Pattern.mid"},
      {"x..mid", "Kelo Pattern.mid"},
      {".hidden.mid", "Kelo Pattern.mid"},
      {"", "Kelo Pattern.mid"},
      {"x\x01.mid", "Kelo Pattern.mid"},
      {"x\n.mid", "Kelo Pattern.mid"},
      {"x\x7f.mid", "Kelo Pattern.mid"},
      {longName, "Kelo Pattern.mid"},
      {"\xFF.mid", "Kelo Pattern.mid"},
      {"\xC0\xAF.mid", "Kelo Pattern.mid"},          // an overlong "/"
      {"\xED\xA0\x80.mid", "Kelo Pattern.mid"},      // a surrogate
      {"\xF4\x90\x80\x80.mid", "Kelo Pattern.mid"},  // beyond U+10FFFF
      {"\xE2\x82.mid", "Kelo Pattern.mid"},          // cut short
      {longest, longest},
      {"Kelo Br\xC3\xA9sil \xF0\x9F\xA5\x81.mid", "Kelo Br\xC3\xA9sil \xF0\x9F\xA5\x81.mid"},
      {"My Beat (2).mid", "My Beat (2).mid"},
  };
  for (const Case& c : cases) {
    DragEditor editor;
    const auto paths = editor.drag({"dragmidi " + c.name + "|" + encodeBase64(MIDI)});
    ASSERT_EQ(paths.size(), 1u) << c.name;
    EXPECT_EQ(paths[0], editor.folder + "/" + c.file) << c.name;
    EXPECT_EQ(folderEntries(editor.folder), std::vector<std::string>{c.file}) << c.name;
    // If "../x.mid" were used as given, the file would land beside the drag folder and show up
    // here as an extra entry.
    EXPECT_EQ(folderEntries(editor.scratch.path()), (std::vector<std::string>{"Kelo Drag", "data"}))
        << c.name;
  }
}

TEST(DragOut, FolderThatIsALinkIsRefused) {
  DragEditor editor;
  const std::string elsewhere = editor.scratch.file("elsewhere");
  fs::create_directory(elsewhere);
  // The link leads to a real, writable folder, so a check that followed it would find nothing
  // wrong. Both the drag and the file behind the link must be missing.
  fs::create_directory_symlink(elsewhere, editor.folder);
  EXPECT_TRUE(editor.drag({"dragmidi x.mid|" + encodeBase64(MIDI)}).empty());
  EXPECT_TRUE(folderEntries(elsewhere).empty());
}

// The file in the way must neither be replaced by a folder nor written to.
TEST(DragOut, FolderThatIsAFileIsRefused) {
  DragEditor editor;
  writeFile(editor.folder, "not a folder");
  EXPECT_TRUE(editor.drag({"dragmidi x.mid|" + encodeBase64(MIDI)}).empty());
  EXPECT_EQ(readFile(editor.folder), "not a folder");
}

TEST(DragOut, FolderOfAnotherUserIsRefused) {
  DragEditor editor;
  fs::create_directory(editor.folder);
  // A group of -1 leaves the group unchanged. A process allowed to do this can usually write into
  // the folder anyway, so the refusal has to come from comparing owners, not from a failed write.
  if (chown(editor.folder.c_str(), geteuid() + 1, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "only root can give a folder away";
  }
  EXPECT_TRUE(editor.drag({"dragmidi x.mid|" + encodeBase64(MIDI)}).empty());
  EXPECT_TRUE(folderEntries(editor.folder).empty());
}

TEST(DragOut, EndOfTheDragIsToldToThePage) {
  DragEditor editor;
  editor.ui.dragEnded(true);
  editor.ui.dragEnded(false);
  EXPECT_EQ(stateCalls(editor.framework.calls),
            (std::vector<std::pair<std::string, std::string>>{{"windowDragDone", "1"},
                                                              {"windowDragDone", "0"}}));
}

// Three kinds of entry block the first three names: a file, a link and a folder. Each counts as
// taken, so the new file becomes "x 4.mid".
TEST(WriteUniqueFile, NeverReplacesOrFollowsWhatIsThere) {
  ScratchFolder scratch;
  const std::string folder = scratch.file("drag");
  fs::create_directory(folder);
  writeFile(folder + "/x.mid", "earlier");
  const std::string outside = scratch.file("outside");
  writeFile(outside, "outside");
  fs::create_symlink(outside, folder + "/x 2.mid");
  fs::create_directory(folder + "/x 3.mid");

  const auto path = writeUniqueFile(folder, "x.mid", {1, 2, 3});
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, folder + "/x 4.mid");
  EXPECT_EQ(readFile(*path), "\x01\x02\x03");
  EXPECT_EQ(readFile(folder + "/x.mid"), "earlier");
  // Opening "x 2.mid" for writing in the ordinary way would follow the link and overwrite this
  // file.
  EXPECT_EQ(readFile(outside), "outside");
}

TEST(WriteUniqueFile, GivesUpAfter1000Names) {
  ScratchFolder scratch;
  writeFile(scratch.file("p.mid"), "");
  // With "p.mid" itself, the numbers 2 to 1000 make exactly 1000 taken names.
  for (int i = 2; i <= 1000; ++i) writeFile(scratch.file("p " + std::to_string(i) + ".mid"), "");
  EXPECT_FALSE(writeUniqueFile(scratch.path(), "p.mid", {1}).has_value());
  EXPECT_FALSE(writeUniqueFile(scratch.file("missing"), "p.mid", {1}).has_value());
  // Still 1000 entries: neither failed call left a file behind, and "missing" was not created as a
  // folder.
  EXPECT_EQ(folderEntries(scratch.path()).size(), 1000u);
}

// TMPDIR counts only when it is an absolute path; relative, empty and unset values all lead to
// /tmp. A final slash is not doubled, and nullopt stands for the unset variable.
TEST(DragFolder, FromTheEnvironment) {
  struct Case {
    std::optional<std::string> tmpdir;
    std::string folder;
  };
  const Case cases[] = {
      {"/var/tmp", "/var/tmp/Kelo Drag"},
      {"/var/tmp/", "/var/tmp/Kelo Drag"},
      {"/", "/Kelo Drag"},
      {"relative", "/tmp/Kelo Drag"},
      {"", "/tmp/Kelo Drag"},
      {std::nullopt, "/tmp/Kelo Drag"},
  };
  for (const Case& c : cases) {
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(dragFolder(), c.folder) << c.tmpdir.value_or("(unset)");
  }
}

}  // namespace
}  // namespace kelo::testing
