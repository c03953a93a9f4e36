// Transport following: keeps the rhythm player locked to the host's song
// position, placing it anew after a start, a loop, a jump or a new take.
#include "kelo.h"

namespace kelo {

constexpr float COUNT_IN_LIMIT = 1024.0f;  // beats

void rhythmFollow(int variation, float songBeats, int playing, int frames) {
  if (!playing) {
    if (followRunning) {
      followRunning = false;
      player.running = false;
    }
    return;
  }
  // Half a step of slack before the player's own clock counts as out of step.
  float tolerance = 0.5f * stepBeatsNow();
  playOnceActive = false;  // a transport-driven run never ends by play once

  bool inStep = followRunning && absf(songBeats - followExpectedBeats) <= tolerance &&
                variation == player.variation;
  if (!inStep) {
    int length = stepLength();
    float beats = stepBeatsNow();
    // In steps; below 0 in a count-in. A position that is not a number counts
    // as the song's start, and no count-in waits longer than COUNT_IN_LIMIT.
    float from = songBeats == songBeats ? maxf(songBeats, -COUNT_IN_LIMIT) : 0.0f;
    float position = from / beats;
    restartRhythm();
    player.heldKey = -1;
    player.running = true;
    player.variation = variation;
    followRunning = true;
    player.stepSamples = beats * 60.0f / bpm * sampleRate;
    int stepIndex = floori(position + 0.0001f);
    float share = position - static_cast<float>(stepIndex);
    int nextStep;
    if (stepIndex < 0) {
      // A count-in (pre-roll) before the song's start: the player runs silent
      // and its first step falls on the song's first beat, as a part written
      // from bar 1 would; the take stays on the song's grid.
      player.untilStep = -position * player.stepSamples;
      nextStep = 0;
    } else if (share < 0.0001f) {
      player.untilStep = 0.0f;  // on a boundary: the step plays at the block's first frame
      nextStep = stepIndex;
    } else {
      player.untilStep = (1.0f - share) * player.stepSamples;
      nextStep = stepIndex + 1;
    }
    player.bar = nextStep / length;
    player.step = nextStep % length;
  }
  followExpectedBeats = songBeats + static_cast<float>(frames) / sampleRate * bpm / 60.0f;
}

void rhythmStopFollow() {
  if (followRunning) {
    followRunning = false;
    player.running = false;
  }
}

}  // namespace kelo
