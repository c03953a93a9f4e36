// The 73 factory programs: names and engine values from the table the factory
// presets' data set produces (kelo_factory_programs.h). Loading one sets the 226
// engine parameters and their host forms, nothing else.
#include "KeloPlugin.hpp"
#include "host_form.hpp"
#include "kelo_factory_programs.h"

START_NAMESPACE_DISTRHO

static_assert(kelo::FACTORY_PROGRAM_COUNT == 73, "the host's program list has 73 entries");

void KeloPlugin::initProgramName(uint32_t index, String& programName) {
  if (index < kelo::FACTORY_PROGRAM_COUNT) programName = kelo::FACTORY_PROGRAM_NAMES[index];
}

void KeloPlugin::loadProgram(uint32_t index) {
  if (index >= kelo::FACTORY_PROGRAM_COUNT) return;
  const float* values = kelo::FACTORY_PROGRAM_VALUES[index];
  for (uint32_t i = 0; i < kEngineParameterCount; ++i) {
    hostValues[kHostSideCount + i].store(kelo::hostForm(static_cast<int>(i), values[i]), std::memory_order_relaxed);
    setEngineValue(i, values[i]);
  }
}

END_NAMESPACE_DISTRHO
