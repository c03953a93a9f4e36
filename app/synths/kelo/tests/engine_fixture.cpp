/*
 * Puts the engine's global state back to start values and drives it from tests. The render helpers
 * call the engine in pieces and carry its state over from one call to the next, so a test resets
 * first, then sets parameters, lanes or samples, then renders. Hits are found by watching the
 * voices' clocks, not by analysing the audio.
 */
#include "engine_fixture.h"

#include <algorithm>

namespace kelo::testing {

void resetEngine(float rate) {
  for (Drum& voice : drums) voice = Drum{};
  for (float* block : {outLeft, outRight, sendLeft}) {
    for (int i = 0; i < BLOCK_SIZE; ++i) block[i] = 0.0f;
  }
  for (auto& block : padSamples) block[0] = 0.0f;
  for (int n = 0; n < 2; ++n) lfoPhase[n] = lfoHeld[n] = lfoNext[n] = lfoValue[n] = 0.0f;
  modWheel = aftertouch = pitchBend = transpose = stepShare = 0.0f;
  // Already at the count where reverbGate stops adding, so the send counts as long quiet and a
  // fresh engine doesn't start inside the 8-second window.
  reverbQuietFrames = 1073741824;
  drive = Distortion{};
  driveDc = DcBlocker{};
  glue = Compressor{};
  equalizer = Equalizer{};
  reverb = Reverb{};
  volumeGlide = reverbLevelGlide = Glide{};
  for (float& offset : blockMod) offset = 0.0f;
  blockModSet = false;
  lastVelocity = lastRandom = 0.0f;
  player = Player{};
  playOnceBars = 0;
  playOnceActive = playOnceDone = followRunning = false;
  followExpectedBeats = 0.0f;
  patternOut[0] = 0.0f;
  randomState = 0x9E3779B9u;
  bpm = 120.0f;
  init(rate, 0);
  for (int i = 0; i < P_COUNT; ++i) params[i] = PARAM_DEFAULTS[i];
}

std::vector<float> renderLeft(int frames, int block) {
  std::vector<float> out;
  out.reserve(frames);
  for (int done = 0; done < frames;) {
    int n = frames - done < block ? frames - done : block;
    render(0, n);
    // Each call renders to the start of the same buffers, so the piece is copied before the next
    // one overwrites it.
    out.insert(out.end(), outLeft, outLeft + n);
    done += n;
  }
  return out;
}

void loadPadSample(int slot, const std::vector<float>& samples) {
  // Element 0 holds the length and the samples follow from element 1; resetEngine empties a pad by
  // zeroing the length alone.
  padSamples[slot][0] = static_cast<float>(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) padSamples[slot][i + 1] = samples[i];
}

}  // namespace kelo::testing

namespace kelo::testing {

std::vector<HeardHit> renderAndListen(long frames, std::vector<int> blocks) {
  std::vector<HeardHit> heard;
  const double dt = 1.0 / sampleRate;
  long done = 0;
  for (size_t call = 0; done < frames; ++call) {
    int size = std::min(blocks[call % blocks.size()], BLOCK_SIZE);  // the engine's buffers
    if (size > frames - done) size = static_cast<int>(frames - done);
    float before[SLOTS];
    bool wasActive[SLOTS];
    for (int slot = 0; slot < SLOTS; ++slot) {
      before[slot] = drums[slot].time;
      wasActive[slot] = drums[slot].active;
    }
    render(0, size);
    for (int slot = 0; slot < SLOTS; ++slot) {
      const Drum& voice = drums[slot];
      double expected = before[slot] + size * dt;
      // a hit at the very end of a call leaves the voice's clock at 0
      bool restarted = (!wasActive[slot] && voice.active) ||
                       (wasActive[slot] && voice.time < expected - 0.5 * dt);
      if (!restarted) continue;
      // The clock tells how long the voice has run: after a 128-frame call, a clock of 28 frames
      // gives a start at done + 100, counted from this function's first frame.
      long startFrame = done + size - std::lround(voice.time / dt);
      heard.push_back({startFrame, slot, voice.velocity});
    }
    done += size;
  }
  return heard;
}

void setMaskLane(int slot, int mask) {
  float* lane = params + P_r1Mode + LANE_STRIDE * slot;
  lane[0] = LANE_STEPS;
  lane[3] = 1.0f;  // chance
  lane[5] = 0.0f;  // no rolls
  // A float holds a 16-step mask such as 0xFFFF exactly.
  lane[6] = static_cast<float>(mask);
}

}  // namespace kelo::testing
