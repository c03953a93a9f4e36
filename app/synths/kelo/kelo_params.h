// The engine's parameter layout: the generated table (Param, PARAM_DEFAULTS,
// PARAM_INFO, PARAM_KEYS) with the shared constants it includes (strides,
// matrix slots, modulation sources: kelo_constants.h).
#pragma once

#include "kelo_params_table.h"
