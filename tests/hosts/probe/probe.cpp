// The probe build's test interface, exported from the binary: the engine call
// log (one line per call, oldest first) and the request for a fault.
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "plugin_engine.h"
#include "kelo_engine.h"  // the faulty module's exports

namespace kelo::probe {
namespace {

std::mutex logLock;
std::string logText;
std::atomic<bool> faultRequested{false};
std::vector<EngineInstance*> engines;  // newest last

}  // namespace

void log(const std::string& line) {
  std::lock_guard<std::mutex> lock(logLock);
  logText += line;
  logText += '\n';
}

void created(EngineInstance* engine) {
  std::lock_guard<std::mutex> lock(logLock);
  engines.push_back(engine);
}

void destroyed(EngineInstance* engine) {
  std::lock_guard<std::mutex> lock(logLock);
  for (auto it = engines.begin(); it != engines.end(); ++it) {
    if (*it == engine) {
      engines.erase(it);
      break;
    }
  }
}

bool takeFaultRequest() { return faultRequested.exchange(false); }

void faultingCall(void* module, void*) {
  w2c_engine_faultOutOfBounds(static_cast<w2c_engine*>(module));
}

}  // namespace kelo::probe

// Copies the log into out (at most capacity − 1 characters, zero-terminated),
// clears it, and returns its full length.
extern "C" __attribute__((visibility("default"))) size_t kelo_probe_take_log(char* out, size_t capacity) {
  std::lock_guard<std::mutex> lock(kelo::probe::logLock);
  const size_t length = kelo::probe::logText.size();
  if (capacity > 0) {
    const size_t n = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(out, kelo::probe::logText.data(), n);
    out[n] = '\0';
  }
  kelo::probe::logText.clear();
  return length;
}

// The next noteOn or render call of any probe instance faults inside the engine.
extern "C" __attribute__((visibility("default"))) void kelo_probe_request_fault() {
  kelo::probe::faultRequested.store(true);
}

// The frame count in pad block `pad` of the newest engine (−1 when there is none).
extern "C" __attribute__((visibility("default"))) float kelo_probe_pad_frames(int pad) {
  std::lock_guard<std::mutex> lock(kelo::probe::logLock);
  if (kelo::probe::engines.empty()) return -1.0f;
  const float* block = kelo::probe::engines.back()->padBlock(pad);
  return block != nullptr ? block[0] : -1.0f;
}

// Writes a raw value into the newest engine's parameter memory.
extern "C" __attribute__((visibility("default"))) void kelo_probe_poke_param(int index, float value) {
  std::lock_guard<std::mutex> lock(kelo::probe::logLock);
  if (!kelo::probe::engines.empty()) kelo::probe::engines.back()->setParam(index, value);
}
