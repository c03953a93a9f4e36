// The page's size requests: CSS pixels scaled by the window's own pixels per CSS
// pixel, with the limits that keep a confused page from shrinking or blowing up
// the window.
#include "window_size.hpp"

#include <gtest/gtest.h>

namespace kelo {
namespace {

struct SizeCase {
  const char* args;
  uint32_t width, height;  // the window now
  std::optional<std::pair<uint32_t, uint32_t>> expected;
};

TEST(WindowSize, RequestsAtScaleOneAndTwo) {
  using Size = std::pair<uint32_t, uint32_t>;
  const SizeCase cases[] = {
      {"1240 868 1240 900", 1240, 868, Size{1240, 900}},
      {"1240 868 1240 900", 2480, 1736, Size{2480, 1800}},
      {"1240 868 930 651", 1240, 868, Size{930, 651}},
      {"1000 700 333 250", 1500, 1050, Size{500, 375}},  // 499.5 and 375: a half rounds up
      {"1000 700 201 151", 2500, 1750, Size{503, 378}},  // 502.5 and 377.5
      {"1240.5 868 1240.5 900.25", 1240, 868, Size{1240, 900}},
      {"50 50 200 150", 50, 50, Size{200, 150}},       // the smallest request taken
      {"1240 868 1240 868", 1240, 868, std::nullopt},  // no change
      {"40 868 1240 900", 1240, 868, std::nullopt},    // inner width below 50
      {"1240 49 1240 900", 1240, 868, std::nullopt},
      {"1240 868 199 900", 1240, 868, std::nullopt},
      {"1240 868 1240 149", 1240, 868, std::nullopt},
      {"1240 868 8000 900", 1240, 868, Size{8000, 900}},
      {"1240 868 8001 900", 1240, 868, std::nullopt},  // wider than 8000
      {"1240 868 4001 900", 2480, 868, std::nullopt},  // 8002 at scale 2
      {"1240 868 1240 8001", 1240, 868, std::nullopt},
      {"1240 868 1240 900", 0, 0, std::nullopt},  // a window of no pixels yet
      {"1240 868 1240", 1240, 868, std::nullopt},
      {"1240 868 1240 900 1", 1240, 868, std::nullopt},
      {"1240  868 1240 900", 1240, 868, std::nullopt},
      {"1240 868 1240 900 ", 1240, 868, std::nullopt},
      {" 1240 868 1240 900", 1240, 868, std::nullopt},
      {"1240 868 1240 9e2", 1240, 868, std::nullopt},
      {"1240 868 1240 inf", 1240, 868, std::nullopt},
      {"1240 868 1240 nan", 1240, 868, std::nullopt},
      {"1240 868 +1240 900", 1240, 868, std::nullopt},
      {"1240 868 1240. 900", 1240, 868, std::nullopt},
      {"1240 868 .5 900", 1240, 868, std::nullopt},
      {"1240 868 0x400 900", 1240, 868, std::nullopt},
      {"-1240 868 1240 900", 1240, 868, std::nullopt},
      {"1240 868 1240 1"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000"
       "0000000000000000000000000000000000000000",
       1240, 868, std::nullopt},
      {"", 1240, 868, std::nullopt},
      {"a b c d", 1240, 868, std::nullopt},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(newWindowSize(c.args, c.width, c.height), c.expected)
        << '"' << c.args << "\" on " << c.width;
  }
}

}  // namespace
}  // namespace kelo
