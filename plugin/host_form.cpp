/*
 * Translates list parameters through the descriptor table; engineIndex counts from the first
 * engine parameter, so callers subtract the host-side count beforehand.
 */
#include "host_form.hpp"

#include <cmath>

#include "kelo_descriptors.h"

namespace kelo {

float hostForm(int engineIndex, float engineValue) {
  const ParamDescriptor& d = PARAM_DESCRIPTORS[engineIndex];
  if (d.kind != KIND_LIST) return engineValue;
  const int position = listPosition(d, engineValue);
  return position < 0 ? 0.0f : static_cast<float>(position);
}

float engineForm(int engineIndex, float hostValue) {
  const ParamDescriptor& d = PARAM_DESCRIPTORS[engineIndex];
  if (d.kind != KIND_LIST) return hostValue;
  const float last = static_cast<float>(d.count - 1);
  // Clamping before rounding keeps the index inside the list: with five entries, 7.2 gives 4 and
  // 2.5 gives 3.
  const float clamped = std::isnan(hostValue) ? 0.0f : std::fmin(std::fmax(hostValue, 0.0f), last);
  return d.list[static_cast<int>(std::round(clamped))].value;
}

}  // namespace kelo
