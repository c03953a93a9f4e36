#include "parked_helper.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace kelo {
namespace {

struct Slot {
  std::mutex lock;
  WebViewProcess helper;
  pid_t owner = 0;      // the process that parked it
  std::string display;  // $DISPLAY when it was parked
  bool spareAsked = false;  // a spare was asked for once (a forked child inherits this: none there)
};

// Never destroyed: at the process's end its socket closes with the process and the helper ends
// by itself; no destructor may wait for it while the process exits.
Slot& slot() {
  static auto* kept = new Slot;
  return *kept;
}

std::string displayName() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr ? name : "";
}

// A child the host forked without exec shares our copy of the socket and this memory: the
// parked helper stays the parent's, so the child only lets go of its copy.
void forgetForeign(Slot& s) {
  if (s.owner == 0 || s.owner == getpid()) return;
  s.helper.abandon();
  s.owner = 0;
}

// Still running, after taking what it wrote since (nothing the next editor needs).
bool alive(WebViewProcess& helper) {
  return helper.running() && helper.poll([](std::string_view, std::string_view) {});
}

// One spare per process, whichever binary of ours asks first: a name in the abstract socket
// namespace, held for the life of the process (close-on-exec; it goes when the process does).
bool claimSpareForProcess() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1,
                                   "kelo-editor-spare-%ld", long(getpid()));
  const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
    close(fd);
    return false;
  }
  return true;  // the descriptor stays open on purpose
}

}  // namespace

bool parkHelper(WebViewProcess& helper, int seconds, int waitMillis) {
  Slot& s = slot();
  const std::lock_guard guard(s.lock);
  forgetForeign(s);
  if (alive(s.helper)) return false;
  s.helper.stop();  // reaps one that ended while parked
  if (!helper.park(seconds, waitMillis)) return false;
  s.helper = std::move(helper);
  s.owner = getpid();
  s.display = displayName();
  return true;
}

bool takeParkedHelper(WebViewProcess& helper) {
  Slot& s = slot();
  const std::lock_guard guard(s.lock);
  forgetForeign(s);
  if (!alive(s.helper) || s.display != displayName()) {
    s.helper.stop();
    return false;
  }
  helper = std::move(s.helper);
  s.owner = 0;
  return true;
}

bool startSpareHelper(const std::string& helperPath, uint32_t width, uint32_t height, int seconds,
                      std::string_view page) {
  Slot& s = slot();
  const std::lock_guard guard(s.lock);
  forgetForeign(s);
  if (s.spareAsked) return false;
  s.spareAsked = true;
  if (displayName().empty() || alive(s.helper) || !claimSpareForProcess()) return false;
  s.helper.stop();  // reaps one that ended while parked
  std::string error;
  if (!s.helper.startParked(helperPath, width, height, seconds, error)) return false;
  s.helper.send("warm", page);
  s.owner = getpid();
  s.display = displayName();
  return true;
}

}  // namespace kelo
