// The 231 host parameters: five host-side ones described here, then the 226
// engine parameters described by the generated descriptor table. Value-list
// parameters travel as list positions; the engine gets the list's value.
#include <cmath>

#include "KeloPlugin.hpp"
#include "host_form.hpp"
#include "kelo_descriptors.h"

START_NAMESPACE_DISTRHO

namespace {

using kelo::HOST_SIDE_PARAMS;
using kelo::PARAM_DESCRIPTORS;
using kelo::ParamDescriptor;

constexpr uint32_t AUTOMATABLE_INTEGER = kParameterIsAutomatable | kParameterIsInteger;

// The host's flags for the host-side parameters (their names, ranges, defaults and
// value lists come from the parameter source).
constexpr uint32_t HOST_SIDE_HINTS[KeloPlugin::kHostSideCount] = {
    AUTOMATABLE_INTEGER,                                                  // "Rhythm"
    AUTOMATABLE_INTEGER,                                                  // "Rhythm Variation"
    AUTOMATABLE_INTEGER,                                                  // "Pattern Bars"
    AUTOMATABLE_INTEGER | kParameterIsBoolean,                            // "Write MIDI Pattern"
    kParameterIsOutput | kParameterIsBoolean | kParameterIsInteger,       // "Rhythm Running"
};

// A restricted value list whose values are the positions 0, 1, 2 … with the given labels.
template <class LabelOf>
void setPositionList(Parameter& parameter, int count, LabelOf labelOf) {
  parameter.enumValues.count = static_cast<uint8_t>(count);
  parameter.enumValues.restrictedMode = true;
  parameter.enumValues.values = new ParameterEnumerationValue[count];
  for (int position = 0; position < count; ++position) {
    parameter.enumValues.values[position].value = static_cast<float>(position);
    parameter.enumValues.values[position].label = labelOf(position);
  }
}

// The range the host was given for a parameter: what a stored project or an
// automation lane may hold, and all the engine is built for.
void publishedRange(uint32_t index, float& min, float& max) {
  if (index < KeloPlugin::kHostSideCount) {
    min = HOST_SIDE_PARAMS[index].min;
    max = HOST_SIDE_PARAMS[index].max;
    return;
  }
  const ParamDescriptor& d = PARAM_DESCRIPTORS[index - KeloPlugin::kHostSideCount];
  min = d.kind == kelo::KIND_LIST ? 0.0f : d.min;
  max = d.kind == kelo::KIND_LIST ? static_cast<float>(d.count - 1) : d.max;
}

}  // namespace

void KeloPlugin::initParameter(uint32_t index, Parameter& parameter) {
  if (index < kHostSideCount) {
    const kelo::HostSideParam& d = HOST_SIDE_PARAMS[index];
    parameter.hints = HOST_SIDE_HINTS[index];
    parameter.name = d.name;
    parameter.symbol = d.symbol;
    parameter.ranges.min = d.min;
    parameter.ranges.max = d.max;
    parameter.ranges.def = d.defaultValue;
    if (d.labelCount > 0) setPositionList(parameter, d.labelCount, [&d](int p) { return d.labels[p]; });
    return;
  }
  if (index >= kParameterCount) return;

  const ParamDescriptor& d = PARAM_DESCRIPTORS[index - kHostSideCount];
  parameter.name = d.name;
  parameter.shortName = d.name;
  parameter.symbol = d.key;
  parameter.unit = d.unit;
  switch (d.kind) {
    case kelo::KIND_LOG:
      parameter.hints = kParameterIsAutomatable | kParameterIsLogarithmic;
      break;
    case kelo::KIND_INTEGER:
    case kelo::KIND_LIST:
      parameter.hints = kParameterIsAutomatable | kParameterIsInteger;
      break;
    default:
      parameter.hints = kParameterIsAutomatable;
      break;
  }
  if (d.kind == kelo::KIND_LIST) {
    parameter.ranges.min = 0.0f;
    parameter.ranges.max = static_cast<float>(d.count - 1);
    parameter.ranges.def = kelo::hostForm(static_cast<int>(index - kHostSideCount), d.defaultValue);
    setPositionList(parameter, d.count, [&d](int p) { return d.list[p].label; });
  } else {
    parameter.ranges.min = d.min;
    parameter.ranges.max = d.max;
    parameter.ranges.def = d.defaultValue;
  }
}

float KeloPlugin::getParameterValue(uint32_t index) const {
  if (index == kRhythmRunning) return runningOut.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
  if (index >= kParameterCount) return 0.0f;
  return hostValues[index].load(std::memory_order_relaxed);
}

void KeloPlugin::setParameterValue(uint32_t index, float value) {
  if (index >= kParameterCount || index == kRhythmRunning) return;
  // A damaged project or a faulty automation lane must not reach the engine: a
  // value that is not a number is ignored, any other is held to its range.
  if (!std::isfinite(value)) return;
  float min = 0.0f, max = 0.0f;
  publishedRange(index, min, max);
  value = std::fmin(std::fmax(value, min), max);

  if (index == kWriteMidiPattern) {
    // Every change asks for a file, except within the first half second after
    // activation, when a host restores its project.
    const float previous = hostValues[index].load(std::memory_order_relaxed);
    if (value != previous && framesSinceActivate.load(std::memory_order_relaxed) > 0.5 * getSampleRate())
      writeRequest.exchange(true);
    hostValues[index].store(value, std::memory_order_relaxed);
    return;
  }

  hostValues[index].store(value, std::memory_order_relaxed);
  if (index < kHostSideCount) return;  // read by run() every block

  const uint32_t engineIndex = index - kHostSideCount;
  setEngineValue(engineIndex, kelo::engineForm(static_cast<int>(engineIndex), value));
}

END_NAMESPACE_DISTRHO
