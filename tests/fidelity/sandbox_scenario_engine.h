// The scenario's engine calls on a sandboxed EngineInstance.
#pragma once

#include "engine_instance.h"
#include "scenario.h"

namespace kelo::fidelity {

// Passes each scenario call straight on to an EngineInstance that it holds by reference, so the
// instance must outlive this object. Failures come back as the false result of render or pattern.
class SandboxScenarioEngine : public ScenarioEngine {
 public:
  explicit SandboxScenarioEngine(EngineInstance& instance) : instance(instance) {}
  void init(float rate) override { instance.init(rate); }
  void setParam(int index, float value) override { instance.setParam(index, value); }
  void noteOn(int note, float velocity) override { instance.noteOn(note, velocity); }
  void noteOff(int note) override { instance.noteOff(note); }
  void setTempo(float bpm) override { instance.setTempo(bpm); }
  void setModWheel(float value) override { instance.setModWheel(value); }
  void setAftertouch(float value) override { instance.setAftertouch(value); }
  float* padBlock(int pad) override { return instance.padBlock(pad); }
  bool render(int frames, float* left, float* right) override {
    return instance.render(frames, left, right);
  }
  bool pattern(int bars, int variation, std::vector<float>& values) override {
    // The pattern is generated before its buffer is fetched, and a null buffer is rejected before
    // anything is copied.
    int count = instance.generatePattern(bars, variation);
    const float* buffer = instance.pattern();
    if (buffer == nullptr) return false;
    // One leading value and three per hit: a count of 5 copies 16 floats, replacing whatever
    // values held.
    values.assign(buffer, buffer + 1 + 3 * count);
    return true;
  }

 private:
  EngineInstance& instance;
};

}  // namespace kelo::fidelity
