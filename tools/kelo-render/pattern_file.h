// --midi: the rhythm's pattern written as a Standard MIDI File.
#pragma once

#include <string>

#include "engine_instance.h"
#include "options.h"

namespace kelo::render {

// "Kelo " and the label of the current groove, as the plug-in names its track.
std::string patternTrackName(EngineInstance& engine);

// Renders options.rhythmBars bars of take options.variation and writes the file
// at options.midiOut (through a temporary file). Returns "" or one line of error.
std::string writePatternFile(EngineInstance& engine, const RenderOptions& options);

}  // namespace kelo::render
