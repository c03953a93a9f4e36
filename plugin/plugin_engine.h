// The engine type the plug-in drives: one sandboxed engine instance. A test
// build of the plug-in puts its own plugin_engine.h first on the include path.
#pragma once

#include "engine_instance.h"

namespace kelo {
using Engine = EngineInstance;
}  // namespace kelo
