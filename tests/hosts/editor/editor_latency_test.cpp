// How fast the editor opens and answers, with the real plug-in binary in our
// harness, its real helper and page. Checked: the page's messages wake the
// plug-in through the host's event loop (VST3 run loop event handlers, CLAP
// posix-fd-support), not only at the editor's idle timer, and a helper that
// died is no longer watched. Measured and printed (never asserted): the steps
// from opening the editor to the page's first paint (its header and panel
// drawn), with a helper started for it, with the helper a closed editor left
// parked, and for the first editor of a new host process (the spare helper its
// activation started), and the round trip from the page through the plug-in
// back to the page. Checked: that first editor takes the spare.
#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor_session.h"

namespace kelo::hosts {
namespace {

// The descriptors this process has open.
std::set<int> openDescriptors() {
  std::set<int> fds;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') fds.insert(std::atoi(entry->d_name));
    closedir(dir);
  }
  return fds;
}

// The plug-in's end of its socket to a helper started since `before` was
// taken: the one local socket opened since, whose peer has no address and
// whose peer credentials are this process's (a socketpair; X11 connections have
// the X server's). -1 when there is none or more than one.
int pluginSocket(const std::set<int>& before) {
  int found = -1;
  for (int fd : openDescriptors()) {
    if (before.count(fd)) continue;
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    ucred credentials{};
    socklen_t credentialsLength = sizeof credentials;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sun_family != AF_UNIX) continue;
    if (length > offsetof(sockaddr_un, sun_path)) continue;  // a named peer
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &credentialsLength) != 0) continue;
    if (credentials.pid != getpid()) continue;
    if (found >= 0) return -1;
    found = fd;
  }
  return found;
}

// The steps of one opening, in seconds from opening the editor.
struct Opening {
  double mapped = 0, hello = 0, painted = 0;
};

// The page's editor is on the screen: its header strip (brand, preset display,
// buttons) and the band of its panel below (pads, knobs, labels) are drawn. The
// parked document, the window's background and a page still being built show
// one or two colours in each.
bool editorDrawn(const std::string& display) {
  return distinctColours(display, 0, 0, 1240, 120) >= 100 && distinctColours(display, 0, 160, 1240, 380) >= 100;
}

class EditorLatency : public EditorSession {
 protected:
  // Opens the editor of `host` and turns its loop until the page has painted
  // and said hello.
  Opening openAndTime(PluginHost& host) {
    Opening o;
    const auto opened = Clock::now();
    if (!host.openEditor(0, 0)) return o;
    turnUntil(host, [&] {
      if (!editorDrawn(displayName())) return false;
      o.painted = secondsSince(opened);
      return true;
    });
    pageSaidHello(host);
    const auto lines = trace();
    o.mapped = traceSeconds(lines, " ready");
    o.hello = traceSeconds(lines, "message plugin hello");
    return o;
  }
};

void printSteps(const std::string& format, const char* kind, const std::vector<Opening>& openings) {
  std::vector<double> mapped, hello, painted;
  for (const Opening& o : openings) {
    mapped.push_back(o.mapped);
    hello.push_back(o.hello);
    painted.push_back(o.painted);
  }
  std::printf("[ measure ] %s: editor open (%s) to the helper's window mapped: median %.3f s, best %.3f s; "
              "to the page's hello: median %.3f s, best %.3f s; to the first paint: median %.3f s, best %.3f s "
              "(%zu openings)\n",
              format.c_str(), kind, percentile(mapped, 0.5), percentile(mapped, 0), percentile(hello, 0.5),
              percentile(hello, 0), percentile(painted, 0.5), percentile(painted, 0), openings.size());
}

// Each opening in a new plug-in instance, as a host opening a session does.
// Started: while another editor holds the parked helper, so that this one
// starts its own (the first opening also loads the libraries into memory and
// is left out). Parked: the helper the last closed editor left.
TEST_P(EditorLatency, FromOpeningToTheFirstPaint) {
  constexpr int OPENINGS = 5;
  std::vector<Opening> started, parked;
  for (int i = 0; i <= OPENINGS; ++i) {
    auto holder = openProduct(GetParam());
    ASSERT_TRUE(holder->openEditor(0, 600));  // below the strips watched for paint; takes the parked helper
    ASSERT_TRUE(pageSaidHello(*holder));
    newTrace();
    auto host = openProduct(GetParam());
    const Opening o = openAndTime(*host);
    ASSERT_GT(o.painted, 0);
    ASSERT_EQ(countContaining(trace(), "helper started "), 1);
    if (i > 0) started.push_back(o);
    host->closeEditor();  // parked
    holder->closeEditor();  // ended: one is parked already
  }
  for (int i = 0; i < OPENINGS; ++i) {
    newTrace();
    auto host = openProduct(GetParam());
    const Opening o = openAndTime(*host);
    ASSERT_GT(o.painted, 0);
    ASSERT_EQ(countContaining(trace(), "helper reused "), 1);
    parked.push_back(o);
    host->closeEditor();
  }
  printSteps(GetParam(), "helper started", started);
  printSteps(GetParam(), "parked helper", parked);
}

// The first editor of a host process, as a user meets it: the host creates and
// activates the instance (which starts the spare helper), turns its loop for a
// while (a session loading, the user finding the track) or not at all, then
// opens the editor. Each opening runs alone in a new process, which writes its
// figures to a file. Checked: that first editor takes the spare.
TEST_P(EditorLatency, FirstOpeningInANewHostProcess) {
  constexpr const char* RESULT = "KELO_FIRST_OPENING_RESULT";
  constexpr const char* DELAY = "KELO_FIRST_OPENING_DELAY";
  if (alone()) {
    auto host = openProduct(GetParam());
    turnFor(*host, std::atof(std::getenv(DELAY)));
    const Opening o = openAndTime(*host);
    ASSERT_TRUE(pageSaidHello(*host));
    const auto lines = trace();
    EXPECT_EQ(countContaining(lines, "helper reused "), 1) << "the first editor took the spare helper";
    EXPECT_EQ(countContaining(lines, "helper started "), 0);
    std::ofstream(std::getenv(RESULT)) << o.mapped << " " << o.hello << " " << o.painted << "\n";
    host->closeEditor();
    return;
  }
  constexpr int OPENINGS = 5;
  const std::string result = scratch + "/first-opening-" + GetParam() + ".txt";
  for (const double delay : {0.0, 5.0}) {
    std::vector<Opening> openings;
    for (int i = 0; i < OPENINGS; ++i) {
      std::remove(result.c_str());
      ASSERT_TRUE(runAlone({{RESULT, result}, {DELAY, std::to_string(delay)}})) << "the opening in a new process";
      Opening o;
      std::ifstream(result) >> o.mapped >> o.hello >> o.painted;
      ASSERT_GT(o.painted, 0);
      openings.push_back(o);
    }
    printSteps(GetParam(), delay == 0 ? "first of a new process, at once" : "first of a new process, 5 s after activation",
               openings);
  }
}

// A host whose idle timer does not come round (busy elsewhere): the page's
// messages still reach the plug-in, which answers at once, because the host
// watches the helper's socket for the editor.
TEST_P(EditorLatency, ThePagesMessagesWakeThePlugInWhileItsIdleTimerIsHeld) {
  auto host = openProduct(GetParam());
  host->holdEditorTimers(true);
  ASSERT_TRUE(host->openEditor(0, 0));
  EXPECT_EQ(host->editorFdHandlers(), 1) << "the helper's socket is watched";
  // The page's hello is read and answered with the window storage, with no idle call.
  EXPECT_TRUE(turnUntil(*host, [&] { return countContaining(trace(), "stateChanged('windowStorage'") > 0; }));
  EXPECT_EQ(countContaining(trace(), "message plugin hello"), 1);
  host->closeEditor();
  EXPECT_EQ(host->lastEditorClose().fdHandlers, 0) << "descriptors left watched";
  EXPECT_EQ(host->lastEditorClose().timers, 0);
}

// The same host without descriptor support: the editor lives on its idle timer.
TEST_P(EditorLatency, WithoutDescriptorSupportTheIdleTimerCarriesTheEditor) {
  auto host = openProduct(GetParam());
  host->offerEditorFdSupport(false);
  ASSERT_TRUE(host->openEditor(0, 0));
  EXPECT_EQ(host->editorFdHandlers(), 0);
  EXPECT_TRUE(turnUntil(*host, [&] { return countContaining(trace(), "stateChanged('windowStorage'") > 0; }));
  host->closeEditor();
}

// A helper that died leaves an end of stream on the socket, readable for ever:
// the editor stops having it watched (else the host's loop would spin).
TEST_P(EditorLatency, AHelperThatDiedIsNoLongerWatched) {
  auto host = openProduct(GetParam());
  ASSERT_TRUE(host->openEditor(0, 0));
  ASSERT_TRUE(pageSaidHello(*host));
  ASSERT_EQ(host->editorFdHandlers(), 1);
  const auto pids = helperPids(trace());
  ASSERT_EQ(pids.size(), 1u);
  ASSERT_EQ(kill(pids[0], SIGKILL), 0);
  EXPECT_TRUE(turnUntil(*host, [&] { return host->editorFdHandlers() == 0; }, 10.0));
  // The host's loop waits again between turns, as with no descriptor at all.
  host->holdEditorTimers(true);
  const auto start = Clock::now();
  int turns = 0;
  while (secondsSince(start) < 0.2) {
    host->idle();
    ++turns;
  }
  EXPECT_LT(turns, 100) << "the loop woke again and again";
  host->closeEditor();
  EXPECT_EQ(host->lastEditorClose().fdHandlers, 0);
}

// The round trip page -> plug-in -> page: the page posts "plugin hello" and the
// plug-in answers with the window storage (a stateChanged call). A script in the
// page chains such trips back to back: each answer makes it post the next
// hello. The time between two hellos read by the plug-in (its trace, in
// microseconds) is then one whole trip: the page's post, the helper, the socket,
// the host waking the editor, the answer, the socket, the helper, the page. The
// page's own clock (whole milliseconds in this engine) gives the mean over the
// chain. The host (this test) writes that script into the editor's socket as the
// plug-in writes its scripts, so every part on the path is the real one.
// Printed, not asserted: with the host watching the helper's socket, and with
// the idle timer alone (as before; trips then wait for the timer, and chained
// ones for a whole period).
std::string roundTripScript(int count) {
  std::ostringstream js;
  js << "(function(){const count=" << count << ",original=window.stateChanged;let left=count,t0=0;"
     << "window.stateChanged=function(k,v){if(k!=='windowStorage'||left===0)return original.apply(this,arguments);"
     << "if(--left>0){postMessage('plugin hello');return;}const mean=(performance.now()-t0)/count;"
     << "window.stateChanged=original;postMessage('plugin roundtrips done '+mean.toFixed(3));};"
     << "t0=performance.now();postMessage('plugin hello');})();";
  return js.str();
}

// The times (ms) at which the plug-in read the page's hellos, from the trace.
std::vector<double> helloTimes(const std::vector<std::string>& lines) {
  std::vector<double> times;
  for (const auto& line : lines)
    if (line.find("message plugin hello") != std::string::npos) times.push_back(std::atof(line.c_str()));
  return times;
}

TEST_P(EditorLatency, RoundTripFromThePageThroughThePlugIn) {
  constexpr int COUNT = 300;
  for (const bool watched : {true, false}) {
    // Another editor takes the parked helper, if any: this one starts its own.
    auto holder = openProduct(GetParam());
    ASSERT_TRUE(holder->openEditor(0, 200));
    newTrace();
    auto host = openProduct(GetParam());
    host->offerEditorFdSupport(watched);
    const std::set<int> before = openDescriptors();
    ASSERT_TRUE(host->openEditor(0, 0));
    const int socket = pluginSocket(before);
    ASSERT_GE(socket, 0) << "the editor's socket to its helper";
    ASSERT_TRUE(turnUntil(*host, [&] { return countContaining(trace(), "stateChanged('windowStorage'") > 0; }));
    turnFor(*host, 1.0);  // past the page's first frames
    const std::string line = "script " + roundTripScript(COUNT) + "\n";
    ASSERT_EQ(send(socket, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
    ASSERT_TRUE(idleUntil(*host, [&] { return countContaining(trace(), "message plugin roundtrips done") > 0; }));
    const auto lines = trace();
    const std::vector<double> hellos = helloTimes(lines);
    ASSERT_EQ(hellos.size(), static_cast<size_t>(COUNT + 1)) << "the page's own hello, then the chain's";
    std::vector<double> trips;
    for (size_t i = 2; i < hellos.size(); ++i) trips.push_back(hellos[i] - hellos[i - 1]);
    double pageMean = 0;
    for (const auto& l : lines)
      if (l.find("message plugin roundtrips done ") != std::string::npos)
        pageMean = std::atof(l.c_str() + l.find("done ") + 5);
    std::printf("[ measure ] %s: round trip page -> plug-in -> page (%s): median %.3f ms, p99 %.3f ms, "
                "best %.3f ms, worst %.3f ms (%zu trips); the page's clock: mean %.3f ms\n",
                GetParam().c_str(), watched ? "host watches the helper's socket" : "idle timer alone",
                percentile(trips, 0.5), percentile(trips, 0.99), percentile(trips, 0), percentile(trips, 1),
                trips.size(), pageMean);
    host->closeEditor();
    holder->closeEditor();
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorLatency, testing::Values("VST3", "CLAP"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace kelo::hosts
