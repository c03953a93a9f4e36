// Transport following: keeps the rhythm player locked to the host's song
// position, placing it anew after a start, a loop, a jump or a new take.
#include "kelo.h"

namespace kelo {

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
    float position = maxf(songBeats, 0.0f) / beats;
    restartRhythm();
    player.heldKey = -1;
    player.running = true;
    player.variation = variation;
    followRunning = true;
    player.stepSamples = beats * 60.0f / bpm * sampleRate;
    int stepIndex = floori(position + 0.0001f);
    float share = position - static_cast<float>(stepIndex);
    int nextStep;
    if (share < 0.0001f) {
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
