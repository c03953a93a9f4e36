#include "pattern_queue.hpp"

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "pattern_writer.hpp"

namespace kelo {

// The process's writer: one detached thread for every instance of this binary.
// Made once and never freed (a queue may outlive its instance, and the binary is
// never unloaded), so the thread never meets a destroyed lock at exit.
struct PatternWriterThread {
  std::mutex lock;  // queues, each queue's `released`
  std::vector<PatternQueue*> queues;
  sem_t wake;       // posted by audio threads: sem_post takes no lock
  pid_t owner = 0;  // the process whose thread this is

  // Copies every posted job out under the lock, frees released queues once
  // empty, then writes the files with the lock free.
  void run() {
    for (;;) {
      while (sem_wait(&wake) != 0) {
      }
      std::vector<PatternJob> jobs;
      try {
        std::lock_guard<std::mutex> hold(lock);
        for (PatternQueue* queue : queues) takeJobs(*queue, jobs);
        const auto spent = std::remove_if(queues.begin(), queues.end(), [](PatternQueue* queue) {
          if (!queue->released) return false;
          delete queue;
          return true;
        });
        queues.erase(spent, queues.end());
      } catch (...) {
        // out of memory: the jobs not copied stay queued for the next wake
      }
      for (const PatternJob& job : jobs) {
        try {
          writePatternFile(job);
        } catch (...) {
          // out of memory while encoding: no file
        }
      }
    }
  }

  static void takeJobs(PatternQueue& queue, std::vector<PatternJob>& jobs) {
    const unsigned posted = queue.posted.load(std::memory_order_acquire);
    for (unsigned next = queue.taken.load(std::memory_order_relaxed); next != posted; ++next) {
      const PatternRequest& request = queue.slots[next % PatternQueue::SLOTS];
      PatternJob job;
      job.hits.assign(request.hits, request.hits + 3 * request.hitCount);
      job.stepBeats = request.stepBeats;
      job.steps = request.steps;
      job.bars = request.bars;
      job.bpm = request.bpm;
      job.name = request.name;
      job.variation = request.variation;
      jobs.push_back(std::move(job));
      queue.taken.store(next + 1, std::memory_order_release);
    }
  }
};

namespace {

std::mutex startLock;
PatternWriterThread* current = nullptr;  // under startLock

// A forked child has none of its parent's threads, and its parent's writer lock
// may be held: it starts a writer of its own when it makes a queue.
void forgetWriterInChild() { current = nullptr; }

PatternWriterThread* writerOfThisProcess() {
  std::lock_guard<std::mutex> hold(startLock);
  static const bool forkHandled = pthread_atfork(nullptr, nullptr, forgetWriterInChild) == 0;
  if (!forkHandled) return nullptr;
  if (current != nullptr && current->owner == getpid()) return current;
  auto* writer = new PatternWriterThread();
  writer->owner = getpid();
  if (sem_init(&writer->wake, 0, 0) != 0) {
    delete writer;
    return nullptr;
  }
  try {
    std::thread([writer] { writer->run(); }).detach();
  } catch (...) {
    sem_destroy(&writer->wake);
    delete writer;
    return nullptr;
  }
  current = writer;
  return writer;
}

}  // namespace

PatternQueue* PatternQueue::create() noexcept {
  try {
    PatternWriterThread* writer = writerOfThisProcess();
    if (writer == nullptr) return nullptr;
    auto* queue = new PatternQueue();
    queue->writer = writer;
    std::lock_guard<std::mutex> hold(writer->lock);
    try {
      writer->queues.push_back(queue);
    } catch (...) {
      delete queue;
      return nullptr;
    }
    return queue;
  } catch (...) {
    return nullptr;
  }
}

void PatternQueue::release() noexcept {
  PatternWriterThread* owner = writer;
  std::lock_guard<std::mutex> hold(owner->lock);
  if (taken.load(std::memory_order_acquire) != posted.load(std::memory_order_acquire)) {
    released = true;  // the writer frees it after its last job
    sem_post(&owner->wake);
    return;
  }
  owner->queues.erase(std::remove(owner->queues.begin(), owner->queues.end(), this), owner->queues.end());
  delete this;
}

PatternRequest* PatternQueue::slotToFill() noexcept {
  if (filled - taken.load(std::memory_order_acquire) >= SLOTS) return nullptr;
  return &slots[filled % SLOTS];
}

void PatternQueue::post() noexcept {
  ++filled;
  posted.store(filled, std::memory_order_release);
  sem_post(&writer->wake);
}

}  // namespace kelo
