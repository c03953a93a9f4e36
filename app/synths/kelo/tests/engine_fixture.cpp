#include "engine_fixture.h"

namespace kelo::testing {

void resetEngine(float rate) {
  for (Drum& voice : drums) voice = Drum{};
  for (float* block : {outLeft, outRight, sendLeft}) {
    for (int i = 0; i < BLOCK_SIZE; ++i) block[i] = 0.0f;
  }
  for (auto& block : padSamples) block[0] = 0.0f;
  for (int n = 0; n < 2; ++n) lfoPhase[n] = lfoHeld[n] = lfoNext[n] = lfoValue[n] = 0.0f;
  modWheel = aftertouch = pitchBend = transpose = stepShare = 0.0f;
  reverbQuietFrames = 1073741824;
  drive = Distortion{};
  glue = Compressor{};
  equalizer = Equalizer{};
  reverb = Reverb{};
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
    out.insert(out.end(), outLeft, outLeft + n);
    done += n;
  }
  return out;
}

void loadPadSample(int slot, const std::vector<float>& samples) {
  padSamples[slot][0] = static_cast<float>(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) padSamples[slot][i + 1] = samples[i];
}

}  // namespace kelo::testing
