// PluginWebWindow between the page and the framework: the message queue per
// window, the framework's texts, the own messages, and the re-send rounds.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "base64.h"
#include "page_scripts.hpp"
#include "recording_framework.hpp"
#include "scratch_folder.hpp"
#include "test_window.hpp"

namespace kelo::testing {
namespace {

using Calls = std::vector<std::string>;

// Texts that begin with "plugin " are only queued by intake; that window's own uiIdle handles
// them, with the prefix taken off. The two windows are filled in turn, so a shared queue would mix
// their messages or let one idle call drain both.
TEST(MessageQueue, EachWindowGetsItsOwnMessagesInOrderAtIdle) {
  ScratchFolder data;
  RecordingFramework frameworkA, frameworkB;
  TestWindow a(frameworkA, data.path());
  TestWindow b(frameworkB, data.path());
  for (int i = 0; i < 5; ++i) {
    a.intake("plugin a" + std::to_string(i));
    b.intake("plugin b" + std::to_string(i));
  }
  EXPECT_TRUE(a.handled.empty());  // nothing happens on intake
  a.uiIdle();
  EXPECT_EQ(a.handled, (Calls{"a0", "a1", "a2", "a3", "a4"}));
  EXPECT_TRUE(b.handled.empty());
  // Queued before b's idle call: handling b's five must leave a5 waiting for a's own idle call,
  // where it lands behind a0 to a4.
  a.intake("plugin a5");
  b.uiIdle();
  a.uiIdle();
  EXPECT_EQ(b.handled, (Calls{"b0", "b1", "b2", "b3", "b4"}));
  EXPECT_EQ(a.handled.back(), "a5");
  EXPECT_EQ(a.handled.size(), 6u);
}

// One thread queues 20000 messages while this one handles them. A race between intake and uiIdle
// would show up as a lost, doubled or swapped message.
TEST(MessageQueue, IntakeOnAnotherThreadKeepsArrivalOrder) {
  ScratchFolder data;
  RecordingFramework framework;
  TestWindow window(framework, data.path());
  constexpr int COUNT = 20000;
  std::thread page([&] {
    for (int i = 0; i < COUNT; ++i) window.intake("plugin m" + std::to_string(i));
  });
  while (window.handled.size() < COUNT / 2) window.uiIdle();  // handled while the intake goes on
  // The loop above ends once at least 10000 messages are handled, so others may still be queued or
  // on their way. After the join no more can arrive, and one last idle call must empty the queue.
  page.join();
  window.uiIdle();
  ASSERT_EQ(window.handled.size(), static_cast<size_t>(COUNT));
  for (int i = 0; i < COUNT; ++i) ASSERT_EQ(window.handled[i], "m" + std::to_string(i));
}

// The window is destroyed with a message still queued, since no idle call ran. Anything kept
// outside the window, for example under its address, would outlive it.
TEST(MessageQueue, ClosedWindowLeavesNothingBehind) {
  ScratchFolder data;
  RecordingFramework framework;
  auto closed = std::make_unique<TestWindow>(framework, data.path());
  closed->intake("plugin left over");
  closed.reset();
  // A new window often lands on the same address; it must not inherit the message.
  TestWindow fresh(framework, data.path());
  // Only an idle call would bring a left-over message to light.
  fresh.uiIdle();
  EXPECT_TRUE(fresh.handled.empty());
}

// One text and the framework calls it must cause during intake. Empty calls mean the framework
// must not hear of the text.
struct FrameworkText {
  const char* text;
  Calls calls;
};

// The numbers probe the edges: 4294967295, the largest 32-bit unsigned value, passes, while
// 4294967296 is dropped instead of wrapping to 0. Spaces count too: a doubled or trailing space
// drops an editparam, yet "setstate key " is a state with an empty value.
TEST(FrameworkTexts, AreActedOnAtOnceOrDropped) {
  const FrameworkText cases[] = {
      {"editparam 7 1", {"edit 7 begin"}},
      {"editparam 7 0", {"edit 7 end"}},
      {"editparam 4294967295 1", {"edit 4294967295 begin"}},
      {"editparam 4294967296 1", {}},
      {"editparam 7 2", {}},
      {"editparam -1 1", {}},
      {"editparam +7 1", {}},
      {"editparam 7", {}},
      {"editparam 7 1 ", {}},
      {"editparam  7 1", {}},
      {"setparam 12 0.25", {"value 12 0.25"}},
      {"setparam 0 -3.5e2", {"value 0 -350"}},
      {"setparam 12 1e-7", {"value 12 1e-07"}},
      {"setparam 12 NaN", {}},
      {"setparam 12 nan", {}},
      {"setparam 12 inf", {}},
      {"setparam 12 Infinity", {}},
      {"setparam 12 1e39", {}},  // beyond a float
      {"setparam 12 0.5x", {}},
      {"setparam 12 ", {}},
      {"setparam x 1", {}},
      {"setparam 12", {}},
      {"setstate once 4", {"state once 4"}},
      {"setstate note 120 0.9", {"state note 120 0.9"}},
      {"setstate key ", {"state key "}},
      {"setstate key", {}},
      {"setstate  value", {}},
      {"sendnote 9 36 100", {"note 9 36 100"}},
      {"sendnote 16 36 100", {}},
      {"sendnote 0 128 1", {}},
      {"sendnote 0 1 256", {}},
      {"sendnote 0 1", {}},
      {"reqstatefile pad1", {}},
      {"plugin hello", {}},  // queued, not acted on
      {"plugin", {}},
      {"", {}},
      {"editParam 7 1", {}},
      {"anything else", {}},
  };
  ScratchFolder data;
  for (const FrameworkText& c : cases) {
    RecordingFramework framework;
    TestWindow window(framework, data.path());
    // uiIdle is not called here, so whatever is recorded came from intake itself. That is why
    // "plugin hello" expects no calls in this table.
    window.intake(c.text);
    EXPECT_EQ(framework.calls, c.calls) << '"' << c.text << '"';
  }
}

// Both lists are checked, so a message with two empty lists must be swallowed: neither acted on
// nor passed on.
struct OwnMessage {
  const char* message;
  Calls calls;     // the framework's, after the idle call
  Calls passedOn;  // what reached handlePluginMessage
};

// A known command is claimed by the window only when something follows its word: "size" alone is
// passed on, while "size 1240 868 1240" is claimed and then refused. In the valid size message the
// new height is the fourth number, 900, and not the second, 868.
TEST(OwnMessages, SizeOpenAndOthersAtIdle) {
  const OwnMessage cases[] = {
      {"size 1240 868 1240 900", {"resize 1240x900"}, {}},
      {"size 1240 868 1240", {}, {}},
      {"size 1240 868 1240 900 1", {}, {}},
      {"size 40 868 1240 900", {}, {}},
      {"size", {}, {"size"}},
      {"open https://dunmere.com/kelo/update", {"open https://dunmere.com/kelo/update"}, {}},
      {"open https://example.com/", {}, {}},
      {"open https://dunmere.com/a b", {}, {}},
      {"open", {}, {"open"}},
      {"store", {}, {"store"}},
      {"store |eA==", {}, {}},
      {"hello there", {}, {"hello there"}},
      {"padpart AAAA", {}, {"padpart AAAA"}},
      {"", {}, {""}},
  };
  ScratchFolder data;
  for (const OwnMessage& c : cases) {
    RecordingFramework framework;
    TestWindow window(framework, data.path());
    // The empty message becomes "plugin " with its space and is passed on as an empty string.
    window.intake(std::string("plugin ") + c.message);
    window.uiIdle();
    EXPECT_EQ(framework.calls, c.calls) << '"' << c.message << '"';
    EXPECT_EQ(window.handled, c.passedOn) << '"' << c.message << '"';
  }
}

TEST(OwnMessages, HelloSendsTheStorageThenTheWindowIsReady) {
  ScratchFolder data;
  // Each line is a key, a tab and a base64 value. b stands before a in the file, while the text
  // sent to the page starts with a: the order sent is by key.
  writeFile(data.file("window-storage.txt"), "b\tWQ==\na\tWA==\n");
  RecordingFramework framework;
  TestWindow window(framework, data.path());
  EXPECT_FALSE(window.pageLoaded());
  window.intake("plugin hello");
  window.uiIdle();
  const auto states = stateCalls(framework.calls);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].first, "windowStorage");
  // The whole text is encoded once more, so the tabs and line breaks between entries travel as
  // plain base64 characters.
  EXPECT_EQ(states[0].second, encodeBase64("a\tWA==\nb\tWQ==\n"));
  EXPECT_TRUE(window.pageLoaded());
  // The window handles hello itself: it becomes ready exactly once, and the message is not passed
  // on to handlePluginMessage.
  EXPECT_EQ(window.readyCalls, 1);
  EXPECT_TRUE(window.handled.empty());
}

// No hello is sent first, so these reports go out as scripts even before the page counts as
// loaded.
TEST(FrameworkReports, ReachThePageAsScripts) {
  ScratchFolder data;
  RecordingFramework framework;
  TestWindow window(framework, data.path());
  window.parameterChanged(5, 0.25f);
  window.programLoaded(12);
  window.stateChanged("once", "4");
  window.stateChanged("note", "120 0.9");
  window.stateChanged("x", "it's");  // would end the quoted text early
  window.stateChanged("x", "a\\");   // would swallow the closing quote
  window.stateChanged("x", "line\nbreak");
  // Keys are held to the same rule as values, since both end up inside quoted text in the script.
  window.stateChanged("it's", "1");
  // Four calls for eight reports: the last four are dropped whole, not escaped or sent in part.
  EXPECT_EQ(framework.calls,
            (Calls{"script " + parameterChangedScript(5, 0.25f),
                   "script " + programLoadedScript(12), "script " + stateChangedScript("once", "4"),
                   "script " + stateChangedScript("note", "120 0.9")}));
}

// The idle calls (1-based) on which each cached value reached the page again.
TEST(ResendRounds, CachedValuesReturnAfter20_40_60_80IdleCallsAndNeverAgain) {
  // The changes come out of order and parameter 3 changes twice. Each round must send 3, 300 and
  // 511 in ascending order, once each, with 0.75 for parameter 3.
  ScratchFolder data;
  RecordingFramework framework;
  TestWindow window(framework, data.path());
  window.parameterChanged(300, 0.5f);
  window.parameterChanged(3, 1.0f);
  window.parameterChanged(511, 2.0f);
  window.parameterChanged(512, 3.0f);  // beyond the cache: sent once, never again
  window.parameterChanged(3, 0.75f);   // the latest value is the one re-sent
  // Forgets the first sends, so that from here on only re-sent values are recorded.
  framework.take();
  const Calls round = {"script " + parameterChangedScript(3, 0.75f),
                       "script " + parameterChangedScript(300, 0.5f),
                       "script " + parameterChangedScript(511, 2.0f)};
  std::vector<int> roundsAt;
  // 400 idle calls run far past the fourth round at 80, so a fifth round or a counter that starts
  // over would be caught.
  for (int idle = 1; idle <= 400; ++idle) {
    window.uiIdle();
    const Calls calls = framework.take();
    if (calls.empty()) continue;
    EXPECT_EQ(calls, round) << "idle call " << idle;
    roundsAt.push_back(idle);
  }
  EXPECT_EQ(roundsAt, (std::vector<int>{20, 40, 60, 80}));
}

// Messages handled between idle calls (as the page's texts arrive) leave the rounds to the
// idle calls alone.
TEST(ResendRounds, MessagesHandledBetweenIdleCallsDoNotBringThemForward) {
  ScratchFolder data;
  RecordingFramework framework;
  TestWindow window(framework, data.path());
  window.parameterChanged(7, 0.5f);
  framework.take();
  std::vector<int> roundsAt;
  for (int idle = 1; idle <= 100; ++idle) {
    for (int i = 0; i < 3; ++i) {
      const std::string name = "m" + std::to_string(idle) + "-" + std::to_string(i);
      window.intake("plugin " + name);
      // Drains the queue without counting as an idle call. If it did count, three extra calls per
      // idle call would bring the first round forward from idle call 20 to 5.
      window.handleMessages();
      ASSERT_FALSE(window.handled.empty());
      EXPECT_EQ(window.handled.back(), name) << "handled at once";
      EXPECT_TRUE(framework.take().empty()) << "idle call " << idle;
    }
    window.uiIdle();
    // Only the idle call's own scripts are left to see here, because the inner loop has already
    // emptied the record.
    if (!framework.take().empty()) roundsAt.push_back(idle);
  }
  EXPECT_EQ(roundsAt, (std::vector<int>{20, 40, 60, 80}));
  EXPECT_EQ(window.handled.size(), 300u);
}

// 100 idle calls cover all four rounds. A cache that could not tell "never set" from 0 would send
// values here.
TEST(ResendRounds, NothingCachedSendsNothing) {
  ScratchFolder data;
  RecordingFramework framework;
  TestWindow window(framework, data.path());
  for (int idle = 0; idle < 100; ++idle) window.uiIdle();
  EXPECT_TRUE(framework.calls.empty());
}

}  // namespace
}  // namespace kelo::testing
