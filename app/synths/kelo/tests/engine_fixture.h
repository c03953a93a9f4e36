// A fresh engine for every test: the native build keeps one engine in globals,
// so each test starts by putting every piece of state back to its start value.
#pragma once

#include <gtest/gtest.h>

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
