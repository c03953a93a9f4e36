/*
 * Has the engine generate the rhythm's pattern, encodes it as a MIDI file named after the current
 * groove, and writes that out.
 */
#include "pattern_file.h"

#include <vector>

#include "kelo_descriptors.h"
#include "midi_file.h"
#include "whole_file.h"

namespace kelo::render {

std::string patternTrackName(EngineInstance& engine) {
  const ParamDescriptor& groove = PARAM_DESCRIPTORS[P_groove];
  // A negative position means the value matches no list entry; the name then stays "Kelo " instead
  // of indexing before the list.
  const int position = listPosition(groove, engine.param(P_groove));
  return std::string("Kelo ") + (position < 0 ? "" : groove.list[position].label);
}

std::string writePatternFile(EngineInstance& engine, const RenderOptions& options) {
  int count = engine.generatePattern(options.rhythmBars, options.variation);
  const float* pattern = engine.pattern();
  // Checked before pattern + 1 is formed from the pointer.
  if (engine.faulted() || !pattern) return "the engine faulted while rendering the pattern";
  std::vector<uint8_t> bytes =
      encodePatternFile(pattern + 1, count, engine.stepBeats(), engine.steps(), options.rhythmBars,
                        options.tempo, patternTrackName(engine));

  return writeFileWhole(options.midiOut, bytes) ? "" : "cannot write " + options.midiOut;
}

}  // namespace kelo::render
