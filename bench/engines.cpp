/*
 * Wraps a concrete engine in the BenchEngine interface by passing each virtual call, arguments
 * unchanged, to an engine held by value. makeEngine picks the engine type once, at creation, so a
 * benchmark case runs the same calling code for either build. The caller owns the returned object,
 * and destroying it destroys the engine inside.
 */
#include "engines.h"

#include "engine_instance.h"
#include "native_engine.h"

namespace kelo::bench {
namespace {

// Either build: both have the same methods.
template <class Engine>
class BuildEngine : public BenchEngine {
 public:
  BuildEngine(float rate, bool flush) : engine(rate, flush) {}
  void setParam(int index, float value) override { engine.setParam(index, value); }
  void setTempo(float bpm) override { engine.setTempo(bpm); }
  void noteOn(int note, float velocity) override { engine.noteOn(note, velocity); }
  void render(int frames, float* left, float* right) override { engine.render(frames, left, right); }
  int generatePattern(int bars, int variation) override { return engine.generatePattern(bars, variation); }
  const float* pattern() override { return engine.pattern(); }

 private:
  Engine engine;
};

}  // namespace

std::unique_ptr<BenchEngine> makeEngine(Build build, float sampleRate, bool flushDenormals) {
  // A build other than SANDBOX falls through to the native engine.
  if (build == Build::SANDBOX) return std::make_unique<BuildEngine<EngineInstance>>(sampleRate, flushDenormals);
  return std::make_unique<BuildEngine<NativeEngine>>(sampleRate, flushDenormals);
}

const char* buildName(Build build) { return build == Build::SANDBOX ? "sandbox" : "native"; }

}  // namespace kelo::bench
