// An instance's pattern-file requests on their way from the audio thread to the
// process's one writer thread. The audio thread fills a slot made with the queue
// (no allocation, no lock, no thread start in the block) and wakes the writer,
// which copies the job out and writes the file. An instance that ends with jobs
// still queued leaves them to the writer, which writes them and then frees the
// queue: ending an instance never waits for a file.
#pragma once

#include <atomic>

#include "kelo_constants.h"

namespace kelo {

// One request as the audio thread leaves it.
struct PatternRequest {
  float hits[3 * PATTERN_MAX_HITS];  // time in steps, slot, velocity per hit
  int hitCount = 0;
  float stepBeats = 0.0f;
  int steps = 0;
  int bars = 1;
  double bpm = 120.0;
  const char* name = "";  // the groove's label: constant text of this binary
  int variation = 0;
};

class PatternQueue {
 public:
  static constexpr int SLOTS = 4;

  // On a host thread: a queue registered with this process's writer (started on
  // first use, and again in a forked child). Null when no writer could start.
  static PatternQueue* create() noexcept;

  // On a host thread, once, when the instance ends: the queue is freed now when
  // empty, else by the writer after its last file.
  void release() noexcept;

  // On the audio thread: the next slot to fill, or null while every slot waits
  // for the writer.
  PatternRequest* slotToFill() noexcept;
  // On the audio thread: hands the slot slotToFill gave to the writer.
  void post() noexcept;

 private:
  friend struct PatternWriterThread;
  PatternQueue() = default;

  PatternRequest slots[SLOTS];
  unsigned filled = 0;  // the audio thread's count, published through `posted`
  std::atomic<unsigned> posted{0};
  std::atomic<unsigned> taken{0};
  bool released = false;            // under the writer's lock
  struct PatternWriterThread* writer = nullptr;
};

}  // namespace kelo
