// DSP primitives shared by the drum voices, the modulation and the effects, one
// header per family.
//
// Everything is single precision and uses the engine's own table and polynomial
// math instead of the C library, so every build of the engine (native, wasm,
// wasm2c) computes the same bits. Freestanding: no includes, no heap, no
// constructors that run at start-up.
#pragma once

#include "engine_math.h"   // engine-wide values, scalar helpers, table and polynomial math
#include "noise.h"         // noise source, hash, repeatable draws
#include "filters.h"       // state-variable filter, modal resonator
#include "param_curves.h"  // parameter ranges and curves
#include "matrix.h"        // the modulation matrix
#include "lfo.h"           // LFO rates and shapes
#include "glide.h"         // settings that move in straight lines instead of steps
