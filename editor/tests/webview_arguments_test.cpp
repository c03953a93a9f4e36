// The helper's command line and size texts: what starts it, and what it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "arguments.hpp"

namespace kelo {
namespace {

// One command line without the program name, and the values expected from it. The defaults serve
// two ends: they are what an accepted line must yield for an option it leaves out (parent 0,
// parked 0), and they fill the refused rows, where they are not compared.
struct Case {
  std::vector<const char*> argv;
  bool ok;
  int socket = -1;
  unsigned long parent = 0;
  uint32_t width = 0, height = 0;
  uint32_t parked = 0;
};

TEST(HelperArguments, Table) {
  // Accepted rows show that order is free and pin the limits: sides from 1 to 16384, parked from 1
  // to 86400, socket from 0. Refused rows step just past these limits, leave out a required option
  // or its value, or join --parked with --parent. A parent must be decimal and not zero, so
  // "0x400007" fails.
  const std::vector<Case> cases = {
      {{"--socket", "3", "--size", "800x600"}, true, 3, 0, 800, 600},
      {{"--size", "1x1", "--parent", "12345678", "--socket", "0"}, true, 0, 12345678, 1, 1},
      {{"--socket", "3", "--parent", "4194311", "--size", "16384x16384"},
       true,
       3,
       4194311,
       16384,
       16384},
      {{"--socket", "4", "--parked", "600", "--size", "1240x860"}, true, 4, 0, 1240, 860, 600},
      {{"--parked", "1", "--socket", "3", "--size", "8x8"}, true, 3, 0, 8, 8, 1},
      {{"--socket", "3", "--size", "8x8", "--parked", "86400"}, true, 3, 0, 8, 8, 86400},
      {{"--socket", "3", "--size", "8x8", "--parked", "0"}, false},
      {{"--socket", "3", "--size", "8x8", "--parked", "86401"}, false},
      {{"--socket", "3", "--size", "8x8", "--parked", "-5"}, false},
      {{"--socket", "3", "--size", "8x8", "--parked", "60", "--parent", "4194311"}, false},
      {{"--socket", "3"}, false},
      {{"--size", "800x600"}, false},
      {{"--socket", "3", "--size"}, false},
      {{"--socket", "-1", "--size", "800x600"}, false},
      {{"--socket", "3x", "--size", "800x600"}, false},
      {{"--socket", "3", "--size", "800"}, false},
      {{"--socket", "3", "--size", "0x600"}, false},
      {{"--socket", "3", "--size", "16385x600"}, false},
      {{"--socket", "3", "--size", "800x600x2"}, false},
      {{"--socket", "3", "--size", "800x600", "--parent", "0"}, false},
      {{"--socket", "3", "--size", "800x600", "--parent", "0x400007"}, false},
      {{"--socket", "3", "--size", "800x600", "--verbose", "1"}, false},
  };
  for (const auto& c : cases) {
    // The program name takes index 0, as in main. The vector has no closing null pointer, so the
    // count passed along is the only bound.
    std::vector<const char*> argv = {"kelo-webview"};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    std::string error;
    auto args = parseArguments(int(argv.size()), argv.data(), error);
    std::string line;
    for (auto* a : c.argv) line += std::string(a) + " ";
    // This has to be an ASSERT: the lines below dereference args, which is empty after a refusal.
    ASSERT_EQ(args.has_value(), c.ok) << line << error;
    if (!c.ok) {
      // A refusal must also give its reason in error.
      EXPECT_FALSE(error.empty()) << line;
      continue;
    }
    EXPECT_EQ(args->socket, c.socket) << line;
    EXPECT_EQ(args->parent, c.parent) << line;
    EXPECT_EQ(args->width, c.width) << line;
    EXPECT_EQ(args->height, c.height) << line;
    EXPECT_EQ(args->parked, c.parked) << line;
  }
}

TEST(HelperArguments, SizeLines) {
  struct Size {
    const char* text;
    bool ok;
    uint32_t width = 0, height = 0;
  };
  // Exactly one separator is allowed and nothing around the numbers: "720  480" fails for its
  // second blank and " 720 480" for its first. The upper limit holds here too, so "100000 100000"
  // is refused.
  const std::vector<Size> cases = {
      {"720 480", true, 720, 480},
      {"1 16384", true, 1, 16384},
      {"0 0", false},
      {"-5 10", false},
      {"abc", false},
      {"720", false},
      {"720  480", false},
      {"720 480 1", false},
      {"100000 100000", false},
      {" 720 480", false},
      {"12a 5", false},
      {"", false},
  };
  for (const auto& c : cases) {
    uint32_t width = 0, height = 0;
    // The output values are compared only after success; what a refusal leaves in them is not part
    // of the contract.
    ASSERT_EQ(parseSize(c.text, ' ', width, height), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(std::make_pair(width, height), std::make_pair(c.width, c.height));
  }
}

}  // namespace
}  // namespace kelo
