// The interpolating delay line.
#include "effects.h"
#include "engine_fixture.h"

using namespace kelo;

namespace {

TEST(DelayLine, ReadsBackWhatWasPushed) {
  DelayLine<8> line{};
  for (int i = 1; i <= 5; ++i) line.push(static_cast<float>(i));
  struct Case {
    float delay, value;
  };
  for (Case c : {Case{1.0f, 5.0f}, Case{2.0f, 4.0f}, Case{5.0f, 1.0f}, Case{1.5f, 4.5f},
                 Case{3.25f, 2.75f}, Case{6.0f, 0.0f}})
    EXPECT_EQ(line.read(c.delay), c.value) << c.delay;
}

TEST(DelayLine, WrapsAroundItsBuffer) {
  DelayLine<8> line{};
  for (int i = 1; i <= 21; ++i) line.push(static_cast<float>(i));
  EXPECT_EQ(line.write, 21 % 8);
  for (int d = 1; d <= 6; ++d) EXPECT_EQ(line.read(static_cast<float>(d)), 22.0f - d) << d;
  // Interpolating between the last entry (index 7, 16) and the first (index 0, 17).
  EXPECT_EQ(line.read(5.5f), 16.5f);
}

TEST(DelayLine, LongestDelayIsTwoLessThanItsSize) {
  DelayLine<8> line{};
  for (int i = 1; i <= 8; ++i) line.push(static_cast<float>(i));
  EXPECT_EQ(line.read(6.0f), 3.0f);
  EXPECT_EQ(line.read(7.0f), 3.0f);
  EXPECT_EQ(line.read(1000.0f), 3.0f);
}

TEST(DelayLine, OddDelaysStayInsideTheBuffer) {
  DelayLine<8> line{};
  for (int i = 1; i <= 8; ++i) line.push(static_cast<float>(i));  // write back at 0
  EXPECT_EQ(line.read(0.0f), 1.0f);  // a whole buffer ago: the oldest entry
  EXPECT_EQ(line.read(-5.0f), 1.0f);
  EXPECT_EQ(line.read(NAN), 1.0f);
  EXPECT_EQ(line.read(1e-9f), 1.0f);  // rounds to the position just past the end
}

}  // namespace
