#include "host_form.hpp"

#include <cmath>

#include "kelo_descriptors.h"

namespace kelo {

float hostForm(int engineIndex, float engineValue) {
  const ParamDescriptor& d = PARAM_DESCRIPTORS[engineIndex];
  if (d.kind != KIND_LIST) return engineValue;
  for (int position = 0; position < d.count; ++position) {
    if (std::fabs(d.list[position].value - engineValue) < 1e-4f) return static_cast<float>(position);
  }
  return 0.0f;
}

float engineForm(int engineIndex, float hostValue) {
  const ParamDescriptor& d = PARAM_DESCRIPTORS[engineIndex];
  if (d.kind != KIND_LIST) return hostValue;
  const float last = static_cast<float>(d.count - 1);
  const float clamped = std::isnan(hostValue) ? 0.0f : std::fmin(std::fmax(hostValue, 0.0f), last);
  return d.list[static_cast<int>(std::round(clamped))].value;
}

}  // namespace kelo
