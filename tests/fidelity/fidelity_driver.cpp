// Renders a scenario with one build of the engine and writes the output as raw
// interleaved float32 (little-endian on the machines we build on).
//   kelo-fidelity native|sandbox SCENARIO OUTPUT
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_instance.h"
#include "entry_points.h"
#include "sandbox_scenario_engine.h"
#include "scenario.h"

namespace {

// The native build: the engine's global instance, called directly.
class NativeScenarioEngine : public kelo::fidelity::ScenarioEngine {
 public:
  void init(float rate) override { kelo::init(rate, 0); }
  void setParam(int index, float value) override { kelo::paramsPtr()[index] = value; }
  void noteOn(int note, float velocity) override { kelo::noteOn(note, velocity); }
  void noteOff(int note) override { kelo::noteOff(note); }
  void setTempo(float bpm) override { kelo::setTempo(bpm); }
  void setModWheel(float value) override { kelo::setModWheel(value); }
  void setAftertouch(float value) override { kelo::setAftertouch(value); }
  float* padBlock(int pad) override { return kelo::dataPtr(pad); }
  bool render(int frames, float* left, float* right) override {
    kelo::render(0, frames);
    std::memcpy(left, kelo::leftPtr(), frames * sizeof(float));
    std::memcpy(right, kelo::rightPtr(), frames * sizeof(float));
    return true;
  }
  bool pattern(int bars, int variation, std::vector<float>& values) override {
    int count = kelo::generatePattern(bars, variation);
    values.assign(kelo::patternPtr(), kelo::patternPtr() + 1 + 3 * count);
    return true;
  }
};

int usage() {
  std::fprintf(stderr, "usage: kelo-fidelity native|sandbox SCENARIO OUTPUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const std::string build = argv[1];
  if (build != "native" && build != "sandbox") return usage();

  kelo::fidelity::Scenario scenario;
  std::string error;
  if (!kelo::fidelity::loadScenario(argv[2], scenario, error)) {
    std::fprintf(stderr, "kelo-fidelity: %s: %s\n", argv[2], error.c_str());
    return 1;
  }

  std::vector<float> output;
  bool ok = false;
  if (build == "native") {
    NativeScenarioEngine engine;
    ok = kelo::fidelity::runScenario(scenario, engine, output);
  } else {
    // Denormals as the other builds have them: the default FP environment.
    kelo::EngineInstance instance(scenario.rate, /*flushDenormals=*/false);
    kelo::fidelity::SandboxScenarioEngine engine(instance);
    ok = kelo::fidelity::runScenario(scenario, engine, output);
    if (!ok) std::fprintf(stderr, "kelo-fidelity: engine fault: %s\n", instance.faultReason());
  }
  if (!ok) return 1;

  std::FILE* file = std::fopen(argv[3], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "kelo-fidelity: cannot write %s\n", argv[3]);
    return 1;
  }
  const size_t written = std::fwrite(output.data(), sizeof(float), output.size(), file);
  if (std::fclose(file) != 0 || written != output.size()) {
    std::fprintf(stderr, "kelo-fidelity: cannot write %s\n", argv[3]);
    std::remove(argv[3]);
    return 1;
  }
  return 0;
}
