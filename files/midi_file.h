// The rhythm pattern as a Standard MIDI File: format 0, one track, 480 ticks
// per quarter note, drums on channel 10.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelo {

inline constexpr int MIDI_TICKS_PER_QUARTER = 480;

// `hits` holds hitCount triples (time in steps, slot, velocity) as the engine's
// pattern buffer does. Hits whose slot is not 0 … 7 are skipped.
std::vector<uint8_t> encodePatternFile(const float* hits, int hitCount, float stepBeats, int steps,
                                       int bars, double bpm, const std::string& trackName);

}  // namespace kelo
