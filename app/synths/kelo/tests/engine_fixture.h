// A fresh engine for every test: the native build keeps one engine in globals,
// so each test starts by putting every piece of state back to its start value.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelo.h"

namespace kelo::testing {

void resetEngine(float rate = 48000.0f);

// Renders `frames` frames in blocks of up to 128 and returns the left channel.
std::vector<float> renderLeft(int frames, int block = BLOCK_SIZE);

// Writes `frames` samples into pad `slot`'s recording block.
void loadPadSample(int slot, const std::vector<float>& samples);

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { resetEngine(); }
};

}  // namespace kelo::testing

namespace kelo::testing {

// A hit heard in the output: the frame its voice started and its velocity.
struct HeardHit {
  long frame;
  int slot;
  float velocity;
  bool operator==(const HeardHit&) const = default;
};

// Renders `frames` frames in calls whose sizes cycle through `blocks` and
// reports every voice (re)start, found from the voices' clocks. Assumes a pad
// is struck at most once per render call.
std::vector<HeardHit> renderAndListen(long frames, std::vector<int> blocks = {BLOCK_SIZE});

// Makes lane `slot` play a fixed step mask on its pad with full chance.
void setMaskLane(int slot, int mask);

}  // namespace kelo::testing
