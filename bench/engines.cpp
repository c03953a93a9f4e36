#include "engines.h"

#include <cstring>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "engine_instance.h"
#include "entry_points.h"

namespace kelo::bench {
namespace {

// The same FP-state handling EngineInstance applies around its render calls.
class DenormalFlush {
 public:
  explicit DenormalFlush(bool enable) {
#if defined(__x86_64__)
    active = enable;
    if (active) {
      saved = _mm_getcsr();
      _mm_setcsr(saved | 0x8040);  // flush-to-zero and denormals-are-zero
    }
#else
    (void)enable;
#endif
  }
  ~DenormalFlush() {
#if defined(__x86_64__)
    if (active) _mm_setcsr(saved);
#endif
  }

 private:
  bool active = false;
  unsigned saved = 0;
};

class SandboxEngine : public BenchEngine {
 public:
  SandboxEngine(float rate, bool flush) : engine(rate, flush) {}
  void setParam(int index, float value) override { engine.setParam(index, value); }
  void noteOn(int note, float velocity) override { engine.noteOn(note, velocity); }
  void render(int frames, float* left, float* right) override {
    engine.render(frames, left, right);
  }
  int generatePattern(int bars, int variation) override {
    return engine.generatePattern(bars, variation);
  }
  const float* pattern() override { return engine.pattern(); }

 private:
  EngineInstance engine;
};

class NativeEngine : public BenchEngine {
 public:
  NativeEngine(float rate, bool flush) : flushDenormals(flush) { kelo::init(rate, 0); }
  void setParam(int index, float value) override { kelo::paramsPtr()[index] = value; }
  void noteOn(int note, float velocity) override { kelo::noteOn(note, velocity); }
  void render(int frames, float* left, float* right) override {
    DenormalFlush flush(flushDenormals);
    kelo::render(0, frames);
    std::memcpy(left, kelo::leftPtr(), frames * sizeof(float));
    std::memcpy(right, kelo::rightPtr(), frames * sizeof(float));
  }
  int generatePattern(int bars, int variation) override {
    return kelo::generatePattern(bars, variation);
  }
  const float* pattern() override { return kelo::patternPtr(); }

 private:
  bool flushDenormals;
};

}  // namespace

std::unique_ptr<BenchEngine> makeEngine(Build build, float sampleRate, bool flushDenormals) {
  if (build == Build::SANDBOX) return std::make_unique<SandboxEngine>(sampleRate, flushDenormals);
  return std::make_unique<NativeEngine>(sampleRate, flushDenormals);
}

const char* buildName(Build build) { return build == Build::SANDBOX ? "sandbox" : "native"; }

}  // namespace kelo::bench
