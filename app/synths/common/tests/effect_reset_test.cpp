// Resetting the master effects. A NaN or an infinity stays in an effect's
// state for good: finite() tells it where the state is small enough to look
// at, and reset() brings back a fresh record's sound with the settings kept.
#include <cmath>
#include <memory>
#include <vector>

#include "effects.h"
#include "engine_fixture.h"

using namespace kelo;

namespace {

using EffectResetTest = EngineTest;

// Both outputs for a 0.1 s stereo tone burst, then 0.1 s of silence.
template <class Stage>
std::vector<float> toneBurst(Stage& stage) {
  std::vector<float> out;
  for (int n = 0; n < 9600; ++n) {
    float env = n < 4800 ? 1.0f : 0.0f;
    float l = env * 0.8f * static_cast<float>(std::sin(0.06 * n));
    float r = env * 0.5f * static_cast<float>(std::sin(0.011 * n));
    stage.process(l, r);
    out.push_back(l);
    out.push_back(r);
  }
  return out;
}

// A stage with a history is poisoned, reset, and must then sound like a fresh
// stage with the same settings. `seen`: finite() reports the poison.
template <class Stage>
void expectResetHeals(const char* name, void (*configure)(Stage&), void (*poison)(Stage&),
                      bool seen) {
  SCOPED_TRACE(name);
  auto used = std::make_unique<Stage>();  // value-initialised: zeroed, as in the engine
  configure(*used);
  toneBurst(*used);
  EXPECT_TRUE(used->finite());
  poison(*used);
  EXPECT_EQ(used->finite(), !seen);
  used->reset();
  EXPECT_TRUE(used->finite());

  auto fresh = std::make_unique<Stage>();
  configure(*fresh);
  std::vector<float> healed = toneBurst(*used), expected = toneBurst(*fresh);
  for (float v : expected) ASSERT_TRUE(std::isfinite(v));
  EXPECT_EQ(healed, expected);
}

TEST_F(EffectResetTest, EveryEffectSoundsFreshAfterAPoisonedStateIsReset) {
  auto soft = [](Distortion& d) { d.set(D_SOFT, 0.6f, 1.0f, 0.7f); };
  auto crush = [](Distortion& d) { d.set(D_CRUSH, 0.4f, 1.0f, 0.7f); };
  expectResetHeals<Distortion>(
      "tone filter NaN", soft, [](Distortion& d) { d.toneL = NAN; }, true);
  expectResetHeals<Distortion>(
      "crusher count NaN", crush, [](Distortion& d) { d.counter = NAN; }, true);
  expectResetHeals<Distortion>(
      "crusher hold -inf", crush, [](Distortion& d) { d.holdR = -INFINITY; }, true);

  auto glue = [](Compressor& c) { setGlue(c, 0.7f); };
  expectResetHeals<Compressor>(
      "follower NaN", glue, [](Compressor& c) { c.envelope = NAN; }, true);
  expectResetHeals<Compressor>(
      "follower +inf", glue, [](Compressor& c) { c.envelope = INFINITY; }, true);

  auto eq = [](Equalizer& e) { setEqualizer(e, 6.0f, -4.0f); };
  expectResetHeals<Equalizer>(
      "low shelf -inf", eq, [](Equalizer& e) { e.low.z1L = -INFINITY; }, true);
  expectResetHeals<Equalizer>(
      "bell NaN", eq, [](Equalizer& e) { e.mid.z2R = NAN; }, true);

  auto room = [](Reverb& r) { r.set(0.8f, 0.3f, 1.0f, 1.0f, 0.0f); };
  auto predelayed = [](Reverb& r) { r.set(0.8f, 0.3f, 1.0f, 0.5f, 300.0f); };
  expectResetHeals<Reverb>(
      "comb low-pass NaN", room, [](Reverb& r) { r.combStore[1][7] = NAN; }, true);
  // The delay memories are too large to scan in every block: reset alone clears them.
  expectResetHeals<Reverb>(
      "comb memory NaN", room, [](Reverb& r) { r.combs[0][0][5] = NAN; }, false);
  expectResetHeals<Reverb>(
      "all-pass memory +inf", room, [](Reverb& r) { r.allpasses[1][2][7] = INFINITY; }, false);
  expectResetHeals<Reverb>(
      "pre-delay NaN", predelayed,
      [](Reverb& r) {
        r.preRight.buffer[(r.preRight.write + PREDELAY_MEMORY - 100) % PREDELAY_MEMORY] = NAN;
      },
      false);
}

}  // namespace
