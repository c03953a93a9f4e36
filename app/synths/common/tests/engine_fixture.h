// Shared set-up and measurements for the DSP tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core.h"

// Every test starts from the engine's start-up globals with the sine table built.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelo::sampleRate = 48000.0f;
    kelo::bpm = 120.0f;
    kelo::randomState = 0x9E3779B9u;
    kelo::buildSineTable();
  }
};

inline double toDb(double ratio) { return 20.0 * std::log10(ratio); }

inline double rms(const std::vector<float>& x, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// Gain in dB of a per-sample stereo process for a sine at `hz` on both sides,
// measured on the left output over whole seconds after one second of settling.
template <typename Process>
double sineGainDb(Process process, double hz, double amplitude = 0.5) {
  const int rate = static_cast<int>(kelo::sampleRate);
  std::vector<float> in, out;
  for (int n = 0; n < 2 * rate; ++n) {
    float x = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * n / rate));
    float l = x, r = x;
    process(l, r);
    in.push_back(x);
    out.push_back(l);
  }
  return toDb(rms(out, rate, 2 * rate) / rms(in, rate, 2 * rate));
}
