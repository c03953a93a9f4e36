// The block render loop: buffers, the reverb gate, volume and the output limit.
#include <cmath>

#include "engine_fixture.h"

namespace kelo::testing {
namespace {

using RenderLoopTest = EngineTest;

// An empty list gives 0. fmax returns its other argument when one is NaN, so a NaN sample leaves
// the peak as it was.
float peakOf(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float v : samples) peak = std::fmax(peak, std::fabs(v));
  return peak;
}

TEST_F(RenderLoopTest, AFreshEngineIsSilentAndLeavesTheReverbAsleep) {
  std::vector<float> out = renderLeft(48000);
  EXPECT_EQ(peakOf(out), 0.0f);
  EXPECT_EQ(reverb.combIndex[0][0], 0) << "the reverb was processed";
}

TEST_F(RenderLoopTest, ReverbFreezesEightSecondsAfterTheLastSendAndResumesAtOnce) {
  hit(0, 1.0f);
  renderLeft(48000);  // the kick and its send end well inside a second
  // The eight seconds count from the last send, so the voice must be over before the timing below
  // means anything.
  ASSERT_FALSE(drums[0].active);
  renderLeft(8 * 48000 - 48000 / 2);
  int moving = reverb.combIndex[0][0];
  renderLeft(128);
  EXPECT_NE(reverb.combIndex[0][0], moving) << "still running inside 8 s";
  // This brings the clock to about 9.5 s after the hit. The voice ended within the first second,
  // so more than 8 s have passed since its last send.
  renderLeft(48000);
  int frozen = reverb.combIndex[0][0];
  renderLeft(48000);
  EXPECT_EQ(reverb.combIndex[0][0], frozen) << "frozen after 8 s of silent send";
  hit(0, 1.0f);
  renderLeft(128);
  EXPECT_NE(reverb.combIndex[0][0], frozen) << "a new send resumes it at once";
}

TEST_F(RenderLoopTest, ALargeRoomsTailRunsOnUntilNobodyCanHearIt) {
  params[P_rvSize] = 1.0f;
  params[P_k1Send] = 1.0f;
  hit(0, 1.0f);
  std::vector<float> out = renderLeft(30 * 48000);
  // Walks back over exact zeros, so this relies on a stopped reverb adding nothing at all, not
  // just something very quiet.
  size_t end = out.size();  // one past the last sound
  while (end > 0 && out[end - 1] == 0.0f) --end;
  ASSERT_LT(end, out.size()) << "the reverb never stopped";
  EXPECT_GT(end, static_cast<size_t>(8 * 48000)) << "a large room rings past 8 s";
  // The last 0.1 s before the cut must peak below 1e-5, which is -100 dBFS, so that stopping the
  // tail makes no audible step.
  float lastTenth = peakOf(std::vector<float>(out.begin() + (end - 4800), out.begin() + end));
  EXPECT_LT(lastTenth, 1e-5f) << "cut at " << 20.0 * std::log10(lastTenth) << " dBFS";
}

TEST_F(RenderLoopTest, ReverbLevelZeroSkipsTheReverbEntirely) {
  // Not quite zero: a level this small must count as off too, leaving the comb's index at its
  // start although the hit sends to the reverb.
  params[P_rvLevel] = 0.001f;
  hit(0, 1.0f);
  renderLeft(4800);
  EXPECT_EQ(reverb.combIndex[0][0], 0);
}

TEST_F(RenderLoopTest, VolumeZeroIsExactSilence) {
  params[P_volume] = 0.0f;
  for (int slot = 0; slot < SLOTS; ++slot) hit(slot, 1.0f);
  EXPECT_EQ(peakOf(renderLeft(9600)), 0.0f);
}

TEST_F(RenderLoopTest, LoudMixIsHardLimitedToTwo) {
  params[P_volume] = 1.0f;
  params[P_drDrive] = 1.0f;
  params[P_drMode] = 1;  // hard clip to ±0.8, then make it loud through glue make-up
  for (int slot = 0; slot < SLOTS; ++slot) {
    params[P_k1Model + INSTRUMENT_STRIDE * slot] = M_KICK;
    params[P_k1Level + INSTRUMENT_STRIDE * slot] = 1.0f;
    // All eight kicks go hard left because renderLeft returns only that channel.
    params[P_k1Pan + INSTRUMENT_STRIDE * slot] = -1.0f;
  }
  params[P_eqLow] = 12.0f;
  params[P_rvLevel] = 1.0f;
  params[P_k1Send] = 1.0f;
  bool limited = false;
  for (int n = 0; n < 20; ++n) {
    for (int slot = 0; slot < SLOTS; ++slot) hit(slot, 1.0f);
    for (float v : renderLeft(1200)) {
      ASSERT_LE(std::fabs(v), 2.0f);
      // Clamping yields exactly 2, so equality shows that the limit was at work; a mix that stayed
      // quiet would pass the check above without testing it.
      limited = limited || std::fabs(v) == 2.0f;
    }
  }
  EXPECT_TRUE(limited) << "the mix never reached the limit";
}

TEST_F(RenderLoopTest, TwoHalfBlocksFillTheirOwnHalves) {
  hit(0, 1.0f);
  render(0, 64);
  float first = outLeft[10];
  // The first argument is the offset into the output buffers, so this call may write frames 64 to
  // 127 only.
  render(64, 64);
  EXPECT_EQ(outLeft[10], first) << "the second call touched the first half";
  float energy = 0.0f;
  for (int i = 64; i < 128; ++i) energy += std::fabs(outLeft[i]);
  EXPECT_GT(energy, 0.0f);
}

TEST_F(RenderLoopTest, ZeroFramesRendersNothing) {
  hit(0, 1.0f);
  render(0, 128);
  float kept = outLeft[5];
  float time = drums[0].time;
  render(0, 0);
  EXPECT_EQ(outLeft[5], kept);
  EXPECT_EQ(drums[0].time, time) << "no voice time passed";
}

TEST_F(RenderLoopTest, TempoIsClamped) {
  struct Case {
    float in, out;
  };
  // The range is 20 to 400 BPM, and a tempo inside it passes through unrounded.
  for (Case c : {Case{10, 20}, Case{500, 400}, Case{133.5f, 133.5f}}) {
    setTempo(c.in);
    EXPECT_EQ(bpm, c.out);
  }
}

}  // namespace
}  // namespace kelo::testing
