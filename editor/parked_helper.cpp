#include "parked_helper.hpp"

#include <unistd.h>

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

}  // namespace kelo
