// The host's event loop for an editor, run a turn at a time from PluginHost::idle():
// the timers and descriptor handlers the plug-in registered, and the harness
// window's connection. Everything runs on the thread calling turn().
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace kelo::hosts {

class EditorLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // Ids start at 1 and are never reused by one loop; a timer is told its own.
  uint32_t addTimer(uint32_t periodMs, std::function<void(uint32_t)> fire);
  bool removeTimer(uint32_t id);
  uint32_t addFd(int fd, std::function<void(int)> ready);
  bool removeFd(uint32_t id);
  int timerCount() const { return static_cast<int>(timers.size()); }
  int fdCount() const { return static_cast<int>(fds.size()); }
  // A host busy elsewhere: while held, no timer fires (their handlers wait);
  // descriptor handlers still run.
  void holdTimers(bool held) { timersHeld = held; }

  // Waits until the next timer is due (at most MAX_WAIT) or one of the
  // descriptors, or displayFd (-1: none), is readable; does not wait when
  // displayQueued or nothing is registered. Then fires the due timers (unless
  // held) and the handlers of the readable descriptors. Callbacks may add or
  // remove entries.
  void turn(int displayFd, bool displayQueued);

  static constexpr std::chrono::milliseconds MAX_WAIT{16};

 private:
  struct Timer {
    std::chrono::milliseconds period;
    Clock::time_point due;
    std::function<void(uint32_t)> fire;
  };
  struct Fd {
    int fd;
    std::function<void(int)> ready;
  };
  std::map<uint32_t, Timer> timers;
  std::map<uint32_t, Fd> fds;
  uint32_t nextId = 1;
  bool timersHeld = false;
};

}  // namespace kelo::hosts
