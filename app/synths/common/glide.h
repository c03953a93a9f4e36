// Glide: a setting that moves to each new value in a straight line instead of
// jumping to it. Engine-wide values (volume, drive, the equaliser's gains, the
// reverb level) change once per block, from a knob, the host or a modulation
// slot; applied at once, such a change steps the signal and clicks, and a
// modulated one zippers.
#pragma once

#include "engine_math.h"

namespace kelo {

// The time a glide takes: long enough that a jump of the volume or the drive
// never steps the waveform, short enough that modulation keeps its shape.
inline constexpr float GLIDE_SECONDS = 0.005f;

struct Glide {
  float value;   // the value now
  float target;  // the value it is heading for
  float step;    // change per sample on the way
  int left;      // samples still to go; 0 once it holds the target
  bool primed;   // a fresh glide takes its first value at once: there is nothing to move from

  // Heads for `newTarget` from where the value is now, arriving after
  // GLIDE_SECONDS; the same target again leaves a glide under way alone. A
  // value that is not a number has no place to move from either: the new
  // target is taken at once.
  void set(float newTarget) {
    if (!primed || !isFinite(value)) {
      value = target = newTarget;
      left = 0;
      primed = true;
      return;
    }
    if (newTarget == target) return;
    target = newTarget;
    left = truncInt(GLIDE_SECONDS * sampleRate + 0.5f);
    if (left < 1) left = 1;
    step = (target - value) / static_cast<float>(left);
  }

  bool moving() const { return left > 0; }

  // The value for the next sample. The last one is the target itself, so a
  // finished glide holds exactly the value that was set.
  [[gnu::always_inline]] inline float next() {
    if (left > 0) {
      left -= 1;
      value = left > 0 ? value + step : target;
    }
    return value;
  }

  // Moves on by a block whose samples nobody reads.
  void skip(int frames) {
    for (int i = 0; i < frames && left > 0; ++i) next();
  }
};

}  // namespace kelo
