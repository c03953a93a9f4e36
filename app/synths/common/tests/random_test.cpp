// The shared noise source and the stateless repeatable draw.
#include <algorithm>

#include "engine_fixture.h"

using namespace kelo;

namespace {

// Inverse of one xorshift step, so a test can aim the generator at a chosen output.
u32 undoXorLeft(u32 y, int shift) {
  // From y = x ^ (x << shift) follows x = y ^ (x << shift). The lowest shift bits of y are already
  // right, and each pass settles the next shift bits: for 5, seven passes settle 5 + 35 bits, more
  // than the 32 needed.
  u32 x = y;
  for (int i = 0; i < 32 / shift + 1; ++i) x = y ^ (x << shift);
  return x;
}
u32 undoXorRight(u32 y, int shift) {
  // The mirror image: the top bits are right at first and each pass settles more bits downwards.
  u32 x = y;
  for (int i = 0; i < 32 / shift + 1; ++i) x = y ^ (x >> shift);
  return x;
}
// A step shifts left by 13, right by 17, then left by 5, so undoing it starts with the 5.
u32 stateBefore(u32 next) { return undoXorLeft(undoXorRight(undoXorLeft(next, 5), 17), 13); }

using RandomTest = EngineTest;

TEST_F(RandomTest, StaysWithinMinusOneToOne) {
  float lowest = 0.0f, highest = 0.0f;
  for (int i = 0; i < 200000; ++i) {
    float x = random11();
    ASSERT_GE(x, -1.0f);
    ASSERT_LE(x, 1.0f);
    lowest = std::min(lowest, x);
    highest = std::max(highest, x);
  }
  // About 100 of the 200000 draws should fall into each outermost 0.001, so a range that stops
  // short of either end shows up.
  EXPECT_LT(lowest, -0.999f);
  EXPECT_GT(highest, 0.999f);
}

TEST_F(RandomTest, LowTwentyFourBitsSelectTheValue) {
  struct Case {
    u32 next;
    float value;
  };
  // The top byte varies without effect. 0x00800000 is just over half of 0x00FFFFFF and lands about
  // 6e-8 above 0, within the tolerance. No case aims at 0, since a xorshift state of 0 steps to 0
  // again.
  for (Case c : {Case{0x01000000u, -1.0f}, Case{0xAB000000u, -1.0f}, Case{0x00FFFFFFu, 1.0f},
                 Case{0x12FFFFFFu, 1.0f}, Case{0x00800000u, 0.0f}}) {
    randomState = stateBefore(c.next);
    EXPECT_NEAR(random11(), c.value, 2e-7f) << std::hex << c.next;
    // The state keeps the full 32-bit word, including the byte the value ignores.
    EXPECT_EQ(randomState, c.next);
  }
}

TEST_F(RandomTest, OneSharedSequence) {
  randomState = 12345u;
  float first = random11();
  float second = random11();
  EXPECT_NE(first, second);
  randomState = 12345u;
  EXPECT_EQ(random11(), first);
  EXPECT_EQ(random11(), second);
}

TEST(Hash, MatchesLowbias32ReferenceValues) {
  struct Case {
    u32 in, out;
  };
  for (Case c : {Case{0u, 0u}, Case{1u, 0x688990C0u}, Case{2u, 0xD1132181u},
                 Case{0xDEADBEEFu, 0xE628C683u}, Case{0xFFFFFFFFu, 0x6768824Au}})
    EXPECT_EQ(hash(c.in), c.out) << c.in;
}

TEST(Random01, MatchesReferenceDraws) {
  struct Case {
    u32 a, b, c, d;
    float value;
  };
  // The position of an argument counts: a 1 in the first place and a 1 in the second give
  // different draws.
  for (Case c : {Case{1, 0, 0, 3, 0.24834575f}, Case{1, 0, 0, 0, 0.35343631f},
                 Case{0, 1, 0, 0, 0.35077097f}, Case{7, 3, 2, 1, 0.70100133f}})
    EXPECT_NEAR(random01(c.a, c.b, c.c, c.d), c.value, 1e-6f);
}

TEST(Random01, KeepsNoStateAndStaysInZeroToOne) {
  u32 before = randomState;
  EXPECT_EQ(random01(5, 6, 7, 8), random01(5, 6, 7, 8));
  for (u32 i = 0; i < 20000; ++i) {
    float x = random01(i, i * 7u, 3u, i >> 3);
    ASSERT_GE(x, 0.0f);
    ASSERT_LE(x, 1.0f);
  }
  // Repeatable draws must not advance the shared noise sequence, or they would change what
  // random11 returns next.
  EXPECT_EQ(randomState, before);
}

}  // namespace
