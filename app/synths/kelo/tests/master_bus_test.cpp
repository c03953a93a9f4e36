// The master bus: engine-wide values glide to new settings instead of
// stepping the waveform, and the DC the drive makes is taken off again.
#include <algorithm>
#include <cmath>

#include "engine_fixture.h"

namespace kelo::testing {
namespace {

using MasterBusTest = EngineTest;

constexpr int KICK_FRAMES = 9600;  // 0.2 s: the default kick and the start of its tail

// Pad 1's kick, with parameter `index` at `from` and set to `to` once `at`
// frames have been rendered. The left output.
std::vector<float> kickWith(int index, float from, float to, int at) {
  resetEngine();
  params[index] = from;
  hit(0, 1.0f);
  std::vector<float> out = renderLeft(at);
  params[index] = to;
  std::vector<float> rest = renderLeft(KICK_FRAMES - at);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// The largest change from one sample to the next in [from, to).
float largestStep(const std::vector<float>& x, int from, int to) {
  float largest = 0.0f;
  for (int n = std::max(from, 1); n < to; ++n)
    largest = std::max(largest, std::fabs(x[n] - x[n - 1]));
  return largest;
}

TEST_F(MasterBusTest, AValueSetDuringAKickNeverStepsTheWaveform) {
  struct Case {
    const char* name;
    int index;
    float from, to;
  };
  const Case cases[] = {
      {"volume up", P_volume, 0.6f, 1.0f},         {"volume down", P_volume, 1.0f, 0.2f},
      {"drive on", P_drDrive, 0.0f, 0.5f},         {"drive off", P_drDrive, 0.5f, 0.0f},
      {"drive up", P_drDrive, 0.2f, 1.0f},         {"low shelf up", P_eqLow, 0.0f, 12.0f},
      {"low shelf off", P_eqLow, 12.0f, 0.0f},     {"high shelf down", P_eqHigh, 0.0f, -12.0f},
      {"reverb level off", P_rvLevel, 0.8f, 0.0f},
  };
  for (const Case& c : cases) {
    for (int at : {1344, 2560}) {  // in the kick's attack and in its body
      // Its own largest step around that point, with either value throughout.
      float normal =
          std::max(largestStep(kickWith(c.index, c.from, c.from, at), at - 600, at + 600),
                   largestStep(kickWith(c.index, c.to, c.to, at), at - 600, at + 600));
      float changed = largestStep(kickWith(c.index, c.from, c.to, at), at - 600, at + 600);
      EXPECT_LT(changed, 1.1f * normal) << c.name << " at frame " << at;
    }
  }
}

TEST_F(MasterBusTest, AnLfoOnTheVolumeDoesNotZipper) {
  // 30 Hz, the fastest free rate: a block of 128 frames moves it by 0.08 of
  // its cycle. Through a slot it swings the volume between 0.2 and 1.
  params[P_l1Sync] = 0.0f;
  params[P_l1Rate] = 30.0f;
  float* slot = params + FIRST_SLOT;
  slot[0] = S_LFO1;
  slot[1] = static_cast<float>(P_volume + 1);
  slot[2] = -0.4f;
  slot[3] = 0.4f;
  params[P_volume] = 0.6f;
  hit(0, 1.0f);
  std::vector<float> modulated = renderLeft(KICK_FRAMES);
  float loudest = largestStep(kickWith(P_volume, 1.0f, 1.0f, 0), 200, KICK_FRAMES);
  EXPECT_LT(largestStep(modulated, 200, KICK_FRAMES), 1.1f * loudest);
}

TEST_F(MasterBusTest, TheDriveComesBackOnWithoutWhatItHeldBefore) {
  params[P_rvLevel] = 0.0f;
  params[P_drDrive] = 0.5f;
  hit(0, 1.0f);
  renderLeft(2560);  // off in the middle of the kick, its filters full of it
  params[P_drDrive] = 0.0f;
  renderLeft(48000);
  params[P_drDrive] = 0.5f;  // back on in silence
  std::vector<float> out = renderLeft(1280);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0.0f);
}

// Mean over RMS of the output's first `seconds`.
double meanShare(const std::vector<float>& x, double seconds) {
  size_t n = static_cast<size_t>(seconds * sampleRate);
  double sum = 0.0, squares = 0.0;
  for (size_t i = 0; i < n; ++i) {
    sum += x[i];
    squares += static_cast<double>(x[i]) * x[i];
  }
  return (sum / n) / std::sqrt(squares / n);
}

TEST_F(MasterBusTest, ADrivenKickCarriesNoDc) {
  // The undriven kick's own share is about 4 % over its first quarter second.
  for (int mode : {D_SOFT, D_HARD, D_TUBE, D_FOLD, D_CRUSH}) {
    resetEngine();
    params[P_drMode] = static_cast<float>(mode);
    params[P_drDrive] = 1.0f;
    hit(0, 1.0f);
    std::vector<float> out = renderLeft(48000);
    EXPECT_LT(std::fabs(meanShare(out, 0.25)), 0.03) << "mode " << mode;
    EXPECT_LT(std::fabs(meanShare(out, 1.0)), 0.02) << "mode " << mode;
  }
}

TEST_F(MasterBusTest, ADriveThatWentOffLeavesTheMixBitForBit) {
  // The same kick after the same silence, once with the drive on and off again
  // during the silence, once with the drive never on.
  auto kickAfterSilence = [](bool driveWasOn) {
    resetEngine();
    if (driveWasOn) params[P_drDrive] = 0.7f;
    renderLeft(4800);
    params[P_drDrive] = 0.0f;
    renderLeft(4800);
    hit(0, 1.0f);
    return renderLeft(KICK_FRAMES);
  };
  EXPECT_EQ(kickAfterSilence(true), kickAfterSilence(false));
}

}  // namespace
}  // namespace kelo::testing
