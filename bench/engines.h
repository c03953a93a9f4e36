// The two builds of the engine behind one small interface, so every benchmark
// case drives both the same way: the sandboxed module (EngineInstance) and the
// native build (NativeEngine, with the same methods). Both render with FTZ/DAZ
// set around each render call when asked, as the plug-in does.
#pragma once

#include <memory>

namespace kelo::bench {

class BenchEngine {
 public:
  virtual ~BenchEngine() = default;
  virtual void setParam(int index, float value) = 0;
  virtual void setTempo(float bpm) = 0;
  virtual void noteOn(int note, float velocity) = 0;
  virtual void render(int frames, float* left, float* right) = 0;  // frames ≤ 128
  // generatePattern; the hits (time in steps, slot, velocity) follow the count.
  virtual int generatePattern(int bars, int variation) = 0;
  virtual const float* pattern() = 0;
};

enum class Build { SANDBOX, NATIVE };

// The native build keeps its state in globals: create at most one native engine
// per process (the benchmark runs every case in a process of its own).
std::unique_ptr<BenchEngine> makeEngine(Build build, float sampleRate, bool flushDenormals);

const char* buildName(Build build);

}  // namespace kelo::bench
