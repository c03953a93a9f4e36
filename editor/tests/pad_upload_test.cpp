// Pad recordings through KeloUI: uploads from the page assembled into the pad
// state, and pad states sent back to the page in head, parts and done messages.
#include <gtest/gtest.h>

#include <cstring>

#include "base64.h"
#include "kelo_ui.hpp"
#include "recording_framework.hpp"
#include "scratch_folder.hpp"
#include "test_window.hpp"

namespace kelo::testing {
namespace {

using States = std::vector<std::pair<std::string, std::string>>;

// Packs the floats as raw four-byte values and encodes them: two floats are 8 bytes and give 12
// characters, including one "=".
std::string floatsBase64(const std::vector<float>& samples) {
  std::string bytes(samples.size() * 4, '\0');
  std::memcpy(bytes.data(), samples.data(), bytes.size());  // little-endian machine
  return encodeBase64(bytes);
}

// A KeloUI over a recording framework in a scratch folder.
struct Editor {
  ScratchFolder scratch;
  RecordingFramework framework;
  KeloUI ui{framework, SITE, scratch.file("data"), scratch.file("drag")};

  // The whole sequence is queued and then handled in one idle call, in the order given.
  void page(const std::vector<std::string>& messages) {
    for (const std::string& message : messages) ui.intake("plugin " + message);
    ui.uiIdle();
  }
  // The pad states the editor set on the plug-in, as "padN value".
  std::vector<std::string> padStates() {
    // take empties the whole record, scripts for the page included. After one step, call either
    // padStates or pageStates: the second would find nothing.
    std::vector<std::string> states;
    for (const std::string& call : framework.take()) {
      if (call.starts_with("state ")) states.push_back(call.substr(6));
    }
    return states;
  }
  // The states the page was sent, without the storage.
  States pageStates() {
    States states;
    for (auto& state : stateCalls(framework.take())) {
      // Each hello also sends the window storage, which would otherwise precede the pad messages
      // in the expected lists.
      if (state.first != "windowStorage") states.push_back(state);
    }
    return states;
  }
};

TEST(PadUpload, TwoFloatsOnPad3ReachThePluginAndComeBackAfterAReload) {
  Editor editor;
  // The name is encoded because an upload head must be plain ASCII; a raw dash like this one would
  // get the padbegin refused.
  const std::string name = encodeBase64("Snare \xE2\x80\x94 take 2");
  const std::string samples = floatsBase64({0.5f, -0.25f});
  editor.page({"padbegin 3|s17|" + name, "padpart " + samples, "padend"});
  // A pad state is id, name and samples joined by bars. The same text is set on the plug-in and
  // kept by the editor.
  const std::string value = "s17|" + name + "|" + samples;
  EXPECT_EQ(editor.padStates(), std::vector<std::string>{"pad3 " + value});
  EXPECT_EQ(editor.ui.padValue(3), value);
  EXPECT_EQ(decodeBase64(samples).size() / 4, 2u);

  editor.page({"hello"});  // the page reloads
  // The head is encoded again as a whole, with the pad number in front. The samples go out as they
  // are, since they are base64 already.
  EXPECT_EQ(editor.pageStates(), (States{{"windowPadHead", encodeBase64("3|s17|" + name)},
                                         {"windowPadPart", samples},
                                         {"windowPadDone", encodeBase64("3")}}));
}

struct UploadCase {
  const char* name;
  std::vector<std::string> messages;
  std::vector<std::string> padStates;  // "padN value", in order
};

// A refused padbegin opens no upload, so the padpart and padend after it do nothing. padend keeps
// the head but uses up the samples, which is why a second one sets the pad with none. Pad numbers
// are read from the leading digits: "3x" is 3 and "07" is 7.
TEST(PadUpload, MessageSequences) {
  const UploadCase cases[] = {
      {"padclear", {"padclear 5"}, {"pad5 "}},
      {"padclear outside 1 to 8",
       {"padclear 0", "padclear 9", "padclear x", "padclear", "padclear -1"},
       {}},
      {"padend before any padbegin", {"padpart AAAA", "padend"}, {}},
      {"second padend empties the pad",
       {"padbegin 2|a|Yg==", "padpart AAAA", "padend", "padend"},
       {"pad2 a|Yg==|AAAA", "pad2 a|Yg==|"}},
      {"parts in order",
       {"padbegin 1|a|Yg==", "padpart AAAA", "padpart BBBB", "padpart CC==", "padend"},
       {"pad1 a|Yg==|AAAABBBBCC=="}},
      {"part before padbegin is dropped",
       {"padpart ZZZZ", "padbegin 1|a|Yg==", "padpart AAAA", "padend"},
       {"pad1 a|Yg==|AAAA"}},
      {"a new padbegin drops the unfinished upload",
       {"padbegin 1|a|Yg==", "padpart AAAA", "padbegin 2|c|ZA==", "padpart BBBB", "padend"},
       {"pad2 c|ZA==|BBBB"}},
      {"padbegin without bar", {"padbegin 4", "padpart AAAA", "padend"}, {}},
      {"pad outside 1 to 8", {"padbegin 9|a|Yg==", "padpart AAAA", "padend"}, {}},
      {"pad number beyond any integer", {"padbegin 99999999999999999999|a|Yg==", "padend"}, {}},
      {"pad number from leading digits",
       {"padbegin 3x|a|Yg==", "padend", "padbegin 07|b|Yg==", "padend"},
       {"pad3 a|Yg==|", "pad7 b|Yg==|"}},
      {"head not ASCII", {"padbegin 3|id|na\xC3\xA9me", "padpart AAAA", "padend"}, {}},
      {"head with control character", {"padbegin 3|id\x01|Yg==", "padpart AAAA", "padend"}, {}},
      {"stray characters in the samples are left out",
       {"padbegin 3|id|Yg==",
        "padpart AAC*APw \xC3\xA9"
        "AA",
        "padpart A\nEA=\x7f", "padend"},
       {"pad3 id|Yg==|AACAPwAAAEA="}},
      {"later fields stay in the head",
       {"padbegin 1|a|b|c", "padpart AAAA", "padend"},
       {"pad1 a|b|c|AAAA"}},
      {"other commands", {"padbeginx 1|a|b", "padend1", "PADEND", "unknown"}, {}},
  };
  for (const UploadCase& c : cases) {
    // A new editor for each case, so that no open upload or kept head carries over into the next.
    Editor editor;
    editor.page(c.messages);
    EXPECT_EQ(editor.padStates(), c.padStates) << c.name;
  }
}

TEST(PadUpload, StrayCharactersDecodeAsTheCleanUpload) {
  Editor editor;
  const std::string samples = floatsBase64({1.0f, 2.0f, 3.0f});
  std::string garbled = samples;
  // Three bytes outside the base64 alphabet, placed inside the second group of four.
  garbled.insert(5, "*!\xFF");
  editor.page({"padbegin 1|a|Yg==", "padpart " + garbled, "padend"});
  const std::string& value = editor.ui.padValue(1);
  // Base64 contains no bar, so the last bar in the value marks where the samples begin.
  EXPECT_EQ(decodeBase64(value.substr(value.rfind('|') + 1)), decodeBase64(samples));
}

// The length of the sample text and the sizes of the parts it must be cut into.
struct PartsCase {
  size_t characters;
  std::vector<size_t> parts;
};

// A length that is an exact multiple gets no empty part at the end, and no samples means no part
// at all. The longest case is 11 × 65536 = 720896 characters plus a rest of 47104.
TEST(PadToPage, SampleTextInPartsOfExactly65536) {
  const PartsCase cases[] = {
      {0, {}},
      {4, {4}},
      {65536, {65536}},
      {65537, {65536, 1}},
      {768000,
       {65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536, 47104}},
  };
  for (const PartsCase& c : cases) {
    Editor editor;
    // Without hello the state would only be kept, and nothing would reach the page.
    editor.page({"hello"});
    std::string samples(c.characters, 'A');
    // Varies the text with characters from the base64 alphabet, so that parts sent twice or in the
    // wrong order would change the joined result while nothing is filtered out.
    for (size_t i = 0; i < samples.size(); i += 7) samples[i] = "Bc9+/"[i % 5];
    editor.ui.stateChanged("pad6", "id|bmFtZQ==|" + samples);
    const States states = editor.pageStates();
    // The two extra messages are the head and the done message, which are sent even when there are
    // no samples.
    ASSERT_EQ(states.size(), c.parts.size() + 2) << c.characters;
    EXPECT_EQ(states.front(), (std::pair<std::string, std::string>{"windowPadHead",
                                                                   encodeBase64("6|id|bmFtZQ==")}));
    EXPECT_EQ(states.back(),
              (std::pair<std::string, std::string>{"windowPadDone", encodeBase64("6")}));
    std::string joined;
    for (size_t k = 0; k < c.parts.size(); ++k) {
      // Index 0 is the head, so part k is found at k + 1.
      EXPECT_EQ(states[k + 1].first, "windowPadPart");
      EXPECT_EQ(states[k + 1].second.size(), c.parts[k]) << c.characters << " part " << k;
      joined += states[k + 1].second;
    }
    EXPECT_EQ(joined, samples);
  }
}

TEST(PadToPage, A144000FrameRecordingIsTwelveParts) {
  Editor editor;
  editor.page({"hello"});
  std::vector<float> frames(144000);
  for (size_t i = 0; i < frames.size(); ++i)
    frames[i] = static_cast<float>(i % 200) / 200.0f - 0.5f;
  const std::string samples = floatsBase64(frames);
  // 144000 floats are 576000 bytes, and every 3 bytes become 4 characters: 768000, with no
  // padding.
  ASSERT_EQ(samples.size(), 768000u);
  editor.ui.stateChanged("pad8", "rec|cmVj|" + samples);
  const States states = editor.pageStates();
  ASSERT_EQ(states.size(), 14u);  // head, 11 × 65536, 47104, done
  // With the head at index 0, index 12 is the twelfth and last part.
  EXPECT_EQ(states[12].second.size(), 47104u);
}

TEST(PadToPage, FrameworkReportsBeforeAndAfterHello) {
  Editor editor;
  editor.ui.stateChanged("pad2", "b|Yg==|AAAA");
  editor.ui.stateChanged("pad7", "c|Yw==|BBBB");
  // An empty value leaves pad 4 without a recording, so the hello below sends nothing for it.
  editor.ui.stateChanged("pad4", "");
  EXPECT_TRUE(editor.pageStates().empty());  // the page is not there yet: kept only

  editor.page({"hello"});  // every pad with a recording, in pad order; none for empty pads
  EXPECT_EQ(editor.pageStates(), (States{{"windowPadHead", encodeBase64("2|b|Yg==")},
                                         {"windowPadPart", "AAAA"},
                                         {"windowPadDone", encodeBase64("2")},
                                         {"windowPadHead", encodeBase64("7|c|Yw==")},
                                         {"windowPadPart", "BBBB"},
                                         {"windowPadDone", encodeBase64("7")}}));

  editor.ui.stateChanged("pad5", "");  // an empty pad while the page is loaded: done alone
  EXPECT_EQ(editor.pageStates(), (States{{"windowPadDone", encodeBase64("5")}}));
  // A value needs two bars to be split into id, name and samples. With only one it counts as an
  // empty pad, and the page gets the done message alone.
  editor.ui.stateChanged("pad5", "no second bar|x");
  EXPECT_EQ(editor.pageStates(), (States{{"windowPadDone", encodeBase64("5")}}));
  // The samples are put into the script unencoded, so everything outside the base64 alphabet is
  // dropped first: quotes, brackets, semicolons and spaces go, and the letters of "evil" stay as
  // sample text.
  editor.ui.stateChanged("pad1", "a|b|AA'); evil(); ('AA");  // from a host's project
  EXPECT_EQ(editor.pageStates(), (States{{"windowPadHead", encodeBase64("1|a|b")},
                                         {"windowPadPart", "AAevilAA"},
                                         {"windowPadDone", encodeBase64("1")}}));
}

TEST(PadToPage, OtherKeysGoToThePageAsTheyAre) {
  Editor editor;
  editor.page({"hello"});
  // Only "pad" in lower case followed by a single digit from 1 to 8 names a pad. These near misses
  // are passed on under their own key, with the value unchanged.
  for (const char* key : {"pad0", "pad9", "pad10", "Pad1", "pad", "once"}) {
    editor.ui.stateChanged(key, "1");
    EXPECT_EQ(editor.pageStates(), (States{{key, "1"}})) << key;
  }
  // None of the keys above may have been stored as a recording, and numbers outside 1 to 8 give an
  // empty value.
  for (int n = 1; n <= 8; ++n) EXPECT_TRUE(editor.ui.padValue(n).empty());
  EXPECT_TRUE(editor.ui.padValue(0).empty());
  EXPECT_TRUE(editor.ui.padValue(9).empty());
}

TEST(PadUpload, TenMegabyteRecordingBothWays) {
  Editor editor;
  std::string samples(10 * 1024 * 1024, 'Q');
  // 65536 is not a multiple of 13, so the pattern sits differently in neighbouring parts and
  // swapping them would be noticed.
  for (size_t i = 0; i < samples.size(); i += 13) samples[i] = 'z';
  std::vector<std::string> messages = {"padbegin 4|big|Ymln"};
  for (size_t at = 0; at < samples.size(); at += 65536)
    messages.push_back("padpart " + samples.substr(at, 65536));
  messages.push_back("padend");
  // 10485760 characters make 160 full parts. With padbegin and padend, 162 messages are handled in
  // one idle call.
  editor.page(messages);
  EXPECT_EQ(editor.ui.padValue(4), "big|Ymln|" + samples);
  // Drops what the upload recorded, so the parts joined below come from the hello alone.
  editor.framework.take();

  editor.page({"hello"});
  std::string joined;
  for (const auto& [key, value] : editor.pageStates()) {
    if (key == "windowPadPart") joined += value;
  }
  EXPECT_EQ(joined, samples);
}

}  // namespace
}  // namespace kelo::testing
