// Renders a scenario with one build of the engine and writes the output as raw
// interleaved float32 (little-endian on the machines we build on).
//   kelo-fidelity native|sandbox SCENARIO OUTPUT
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_instance.h"
#include "native_engine.h"
#include "scenario.h"

namespace {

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
  // Denormals as the WebAssembly build has them: the default FP environment.
  if (build == "native") {
    kelo::NativeEngine engine(scenario.rate, /*flushDenormals=*/false);
    ok = kelo::fidelity::runScenario(scenario, engine, output);
  } else {
    kelo::EngineInstance engine(scenario.rate, /*flushDenormals=*/false);
    ok = kelo::fidelity::runScenario(scenario, engine, output);
    if (!ok) std::fprintf(stderr, "kelo-fidelity: engine fault: %s\n", engine.faultReason());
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
