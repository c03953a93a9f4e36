// The engine's parameter layout: the generated table (Param, PARAM_DEFAULTS,
// PARAM_INFO, PARAM_KEYS) plus the block strides and the modulation sources.
#pragma once

#include "kelo_params_table.h"

namespace kelo {

// Pad n's entries start at INSTRUMENT_STRIDE · (n − 1), lane n's at
// P_r1Mode + LANE_STRIDE · (n − 1), LFO n's at P_l1Wave + LFO_STRIDE · (n − 1),
// matrix slot n's at FIRST_SLOT + SLOT_STRIDE · (n − 1).
inline constexpr int INSTRUMENT_STRIDE = 12;
inline constexpr int LANE_STRIDE = 7;
inline constexpr int LFO_STRIDE = 4;
inline constexpr int SLOT_STRIDE = 5;
inline constexpr int FIRST_SLOT = 177;
inline constexpr int SLOT_COUNT = 8;

// Modulation sources, the values of a slot's Src and Via entries.
enum Source : int {
  S_NONE = 0,
  S_LFO1,
  S_LFO2,
  S_VELOCITY,
  S_RANDOM,
  S_STEP,
  S_MODWHEEL,
  S_AFTERTOUCH,
  S_MACRO1,
  S_MACRO2,
  S_MACRO3,
  S_MACRO4,
  S_COUNT
};

inline constexpr bool SOURCE_BIPOLAR[S_COUNT] = {false, true,  true,  false, true,  false,
                                                 false, false, false, false, false, false};

}  // namespace kelo
