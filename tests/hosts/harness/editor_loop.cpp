/*
 * Keeps an editor's timers and descriptor handlers and serves them with one poll() per turn. Each
 * turn collects the descriptors, waits no longer than the nearest timer allows, then runs due
 * timers before ready handlers. Callbacks may change both maps, so the turn works from lists of
 * ids and looks each one up again before calling it.
 */
#include "editor_loop.h"

#include <poll.h>

#include <algorithm>
#include <vector>

namespace kelo::hosts {

uint32_t EditorLoop::addTimer(uint32_t periodMs, std::function<void(uint32_t)> fire) {
  // A period of 0 becomes 1 ms; otherwise the timer would always be due and turn() would never
  // wait.
  const std::chrono::milliseconds period(std::max<uint32_t>(periodMs, 1));
  const uint32_t id = nextId++;
  timers[id] = Timer{period, Clock::now() + period, std::move(fire)};
  return id;
}

bool EditorLoop::removeTimer(uint32_t id) { return timers.erase(id) > 0; }

uint32_t EditorLoop::addFd(int fd, std::function<void(int)> ready) {
  const uint32_t id = nextId++;
  fds[id] = Fd{fd, std::move(ready)};
  return id;
}

bool EditorLoop::removeFd(uint32_t id) { return fds.erase(id) > 0; }

void EditorLoop::turn(int displayFd, bool displayQueued) {
  std::vector<pollfd> polled;
  std::vector<uint32_t> polledIds;  // 0: the display
  if (displayFd >= 0) {
    polled.push_back({displayFd, POLLIN, 0});
    polledIds.push_back(0);
  }
  for (const auto& [id, entry] : fds) {
    polled.push_back({entry.fd, POLLIN, 0});
    polledIds.push_back(id);
  }
  if (polled.empty() && timers.empty()) return;

  Clock::duration wait = MAX_WAIT;
  const Clock::time_point now = Clock::now();
  if (!timersHeld)
    for (const auto& [id, timer] : timers) wait = std::min<Clock::duration>(wait, timer.due - now);
  if (displayQueued || wait < Clock::duration::zero()) wait = Clock::duration::zero();
  // Rounded up: with 3.2 ms left, waiting 3 would wake before the timer is due and fire nothing,
  // while 4 reaches it.
  const int waitMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
  const int ready = poll(polled.data(), polled.size(), waitMs);

  // Timers first, each at most once per turn; the next due time from now, so a
  // late loop does not fire a burst.
  const Clock::time_point after = Clock::now();
  std::vector<uint32_t> due;
  for (const auto& [id, timer] : timers)
    if (!timersHeld && timer.due <= after) due.push_back(id);
  for (uint32_t id : due) {
    auto it = timers.find(id);
    if (it == timers.end()) continue;  // removed by an earlier callback
    it->second.due = after + it->second.period;
    std::function<void(uint32_t)> fire = it->second.fire;  // the entry may go away while it runs
    fire(id);
  }

  if (ready <= 0) return;
  for (size_t i = 0; i < polled.size(); ++i) {
    // Hang-ups and errors count as ready too, so the handler can notice a closed descriptor.
    if (polledIds[i] == 0 || !(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    auto it = fds.find(polledIds[i]);
    if (it == fds.end()) continue;
    // Copied because the handler may remove its own entry while running.
    std::function<void(int)> handler = it->second.ready;
    handler(it->second.fd);
  }
}

}  // namespace kelo::hosts
