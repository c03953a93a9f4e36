// The bridge over a voice's step. A restart cuts the layers that start again
// from nothing (a tone restarted at phase 0, a recording played from its
// start), and a restart or a choke changes the level, pan or send the voice's
// sound leaves through: each would make the output jump, a click. Instead the
// step is carried as an offset that fades out linearly over BRIDGE_SECONDS
// (the fade with the least slope for its length), while the new strike sounds
// on top of it as it would from silence. The steps are taken from the voice's
// last sample, never from the new strike: the cut layers' last value goes into
// the body, ahead of the voice's smoothing (which would otherwise replay the
// step), and what the new settings change goes onto the buses. Layers whose
// memories ring on (resonators, filters) need no bridge in the body.
#pragma once

#include "core.h"

namespace kelo {

// Long enough that fading out a low tone cut at its peak moves the output no
// faster than twice a soft strike's own attack; short enough to stay a cut.
inline constexpr float BRIDGE_SECONDS = 0.003f;

struct Bridge {
  float body, left, right, send;                  // the steps, at the fade's start
  float gain;                                     // 1 … 0 through the fade; 0: none running
  float lastCut;                                  // the cut layers' sum at the voice's last sample
  float lastBody, lastLeft, lastRight, lastSend;  // the voice's values at its last sample
  bool restarted;                                 // hit again since the last sample
  bool choked;                                    // choked since the last sample

  bool due() const { return restarted || choked; }

  // Starts the fade; the arguments are the voice's last state as its new
  // settings put it on the buses.
  void start(float leftNow, float rightNow, float sendNow) {
    body = restarted ? lastCut : 0.0f;
    left = lastLeft - leftNow;
    right = lastRight - rightNow;
    send = lastSend - sendNow;
    gain = 1.0f;
    restarted = choked = false;
  }

  void reset() {
    body = left = right = send = gain = 0.0f;
    lastCut = lastBody = lastLeft = lastRight = lastSend = 0.0f;
    restarted = choked = false;
  }
  bool finite() const {
    return allFinite(body, left, right, send, lastCut, lastBody, lastLeft, lastRight, lastSend);
  }
};

}  // namespace kelo
