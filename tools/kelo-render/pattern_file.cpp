#include "pattern_file.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "kelo_descriptors.h"
#include "midi_file.h"

namespace kelo::render {

std::string patternTrackName(EngineInstance& engine) {
  const ParamDescriptor& groove = PARAM_DESCRIPTORS[P_groove];
  const int position = listPosition(groove, engine.param(P_groove));
  return std::string("Kelo ") + (position < 0 ? "" : groove.list[position].label);
}

std::string writePatternFile(EngineInstance& engine, const RenderOptions& options) {
  int count = engine.generatePattern(options.rhythmBars, options.variation);
  const float* pattern = engine.pattern();
  if (engine.faulted() || !pattern) return "the engine faulted while rendering the pattern";
  std::vector<uint8_t> bytes =
      encodePatternFile(pattern + 1, count, engine.stepBeats(), engine.steps(), options.rhythmBars,
                        options.tempo, patternTrackName(engine));

  std::string temporary = options.midiOut + ".partial";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return "cannot write " + options.midiOut;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(temporary.c_str(), options.midiOut.c_str()) != 0) {
    std::remove(temporary.c_str());
    return "cannot write " + options.midiOut;
  }
  return "";
}

}  // namespace kelo::render
