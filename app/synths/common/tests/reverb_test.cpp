// The comb and all-pass reverb.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "effects.h"
#include "engine_fixture.h"

using namespace kelo;

namespace {

using ReverbTest = EngineTest;

struct Response {
  std::vector<float> left, right;  // wet output only (the dry input subtracted)
};

// The wet response to a unit impulse on both sides.
Response impulseResponse(Reverb& reverb, int samples) {
  Response response;
  for (int n = 0; n < samples; ++n) {
    float x = n == 0 ? 1.0f : 0.0f;
    float l = x, r = x;
    reverb.process(l, r);
    response.left.push_back(l - x);
    response.right.push_back(r - x);
  }
  return response;
}

std::unique_ptr<Reverb> makeReverb(float size, float damp, float mix = 1.0f, float width = 1.0f,
                                   float predelay = 0.0f) {
  auto reverb = std::make_unique<Reverb>();  // value-initialised: all zero
  reverb->set(size, damp, mix, width, predelay);
  return reverb;
}

int firstNonZero(const std::vector<float>& x) {
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] != 0.0f) return static_cast<int>(i);
  return -1;
}

double energy(const std::vector<float>& x, double fromSeconds, double toSeconds) {
  size_t from = static_cast<size_t>(fromSeconds * sampleRate);
  size_t to = static_cast<size_t>(toSeconds * sampleRate);
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return sum;
}

TEST_F(ReverbTest, LengthsScaleWithTheRateAndStopAtTheirCaps) {
  struct Case {
    float rate;
    int combs[8], allpasses[4];
  };
  for (const Case& c :
       {Case{44100, {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}, {556, 441, 341, 225}},
        Case{48000, {1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760}, {605, 480, 371, 244}},
        Case{96000, {2399, 2399, 2399, 2399, 2399, 2399, 2399, 2399}, {799, 799, 742, 489}}}) {
    float scale = c.rate / 44100.0f;
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(Reverb::combLength(i, 0, scale), c.combs[i]) << c.rate << " comb " << i;
      EXPECT_EQ(Reverb::combLength(i, 1, scale), std::min(c.combs[i] + 23, 2399));
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Reverb::allpassLength(i, 0, scale), c.allpasses[i]) << c.rate << " ap " << i;
      EXPECT_EQ(Reverb::allpassLength(i, 1, scale), std::min(c.allpasses[i] + 23, 799));
    }
  }
}

TEST_F(ReverbTest, FirstEchoComesFromTheShortestCombOfEachSide) {
  struct Case {
    float rate;
    int left, right;
  };
  for (Case c : {Case{44100, 1116, 1139}, Case{48000, 1214, 1237}, Case{96000, 2399, 2399}}) {
    sampleRate = c.rate;
    auto reverb = makeReverb(0.5f, 0.5f);
    Response response = impulseResponse(*reverb, 3000);
    EXPECT_EQ(firstNonZero(response.left), c.left) << c.rate;
    EXPECT_EQ(firstNonZero(response.right), c.right) << c.rate;
  }
}

TEST_F(ReverbTest, FirstEchoCarriesTheMonoFeedThroughTheAllPasses) {
  // Both inputs at 1 feed 2 · 0.075 into the combs; the first echo leaves the
  // four all-passes with its sign restored and is scaled by 0.42 · mix.
  sampleRate = 44100.0f;
  struct Case {
    float mix, width, left, right;
  };
  for (Case c : {Case{1.0f, 1.0f, 0.063f, 0.0f}, Case{0.5f, 1.0f, 0.0315f, 0.0f},
                 Case{1.0f, 0.0f, 0.0315f, 0.0315f}, Case{1.0f, -1.0f, 0.0f, 0.063f}}) {
    auto reverb = makeReverb(0.5f, 0.5f, c.mix, c.width);
    Response response = impulseResponse(*reverb, 1117);
    EXPECT_NEAR(response.left[1116], c.left, 1e-7f) << c.mix << " " << c.width;
    EXPECT_NEAR(response.right[1116], c.right, 1e-7f) << c.mix << " " << c.width;
  }
}

// Exact samples of one impulse response at 48 kHz (size 0.7, damping 0.3). They
// agree within 1e-7 with a double-precision model of the reverb and were then
// recorded bit for bit: any change of a constant or of the order of operations
// (which would make the builds disagree) shows up here.
TEST_F(ReverbTest, ReferenceResponse) {
  struct Sample {
    int n;
    float left, right;
  };
  const Sample reference[] = {{1214, 0x1.020c4ap-4f, 0.0f},
                              {1819, -0x1.020c4ap-4f, -0x1.020c4ap-4f},
                              {2428, 0x1.96ee6cp-5f, 0.0f},
                              {5000, -0x1.5a397p-8f, -0x1.3b5b92p-5f},
                              {24000, 0x1.6870acp-9f, -0x1.0f3be4p-11f},
                              {47999, -0x1.c06186p-14f, 0x1.545c04p-12f}};
  auto reverb = makeReverb(0.7f, 0.3f);
  Response response = impulseResponse(*reverb, 48000);
  for (const Sample& s : reference) {
    EXPECT_EQ(response.left[s.n], s.left) << s.n;
    EXPECT_EQ(response.right[s.n], s.right) << s.n;
  }
  EXPECT_NEAR(energy(response.left, 0.0, 1.0), 2.707332520720199, 1e-9);
  EXPECT_NEAR(energy(response.right, 0.0, 1.0), 2.881241458578875, 1e-9);
}

TEST_F(ReverbTest, TailDecays) {
  auto reverb = makeReverb(0.45f, 0.5f);
  Response response = impulseResponse(*reverb, 48000);
  double previous = energy(response.left, 0.05, 0.25);
  EXPECT_GT(previous, 0.0);
  for (double from = 0.25; from < 0.99; from += 0.2) {
    double e = energy(response.left, from, from + 0.2);
    EXPECT_LT(e, 0.7 * previous) << from;
    previous = e;
  }
}

TEST_F(ReverbTest, TailGrowsWithSize) {
  double previous = 0.0;
  for (float size : {0.0f, 0.3f, 0.6f, 1.0f}) {
    auto reverb = makeReverb(size, 0.5f);
    Response response = impulseResponse(*reverb, 72000);
    double late = energy(response.left, 1.0, 1.5) / energy(response.left, 0.0, 0.25);
    EXPECT_GT(late, 4.0 * previous) << size;
    previous = late;
  }
}

TEST_F(ReverbTest, DampingDarkensTheTail) {
  // Share of the tail's energy in its sample-to-sample differences: a rough
  // measure of its brightness.
  auto brightness = [](float damp) {
    auto reverb = makeReverb(0.7f, damp);
    Response response = impulseResponse(*reverb, 48000);
    double total = 0.0, edges = 0.0;
    for (int n = 12000; n < 48000; ++n) {
      double d = response.left[n] - response.left[n - 1];
      total += static_cast<double>(response.left[n]) * response.left[n];
      edges += d * d;
    }
    return edges / total;
  };
  double open = brightness(0.0f), half = brightness(0.5f), dark = brightness(1.0f);
  EXPECT_LT(half, 0.8 * open);
  EXPECT_LT(dark, 0.8 * half);
}

TEST_F(ReverbTest, WidthZeroGivesTheSameTailOnBothSides) {
  auto reverb = makeReverb(0.5f, 0.5f, 1.0f, 0.0f);
  Response response = impulseResponse(*reverb, 6000);
  EXPECT_EQ(response.left, response.right);
  auto wide = makeReverb(0.5f, 0.5f);
  Response stereo = impulseResponse(*wide, 6000);
  EXPECT_NE(stereo.left, stereo.right);
}

TEST_F(ReverbTest, MixZeroBypassesAndFreezesEverything) {
  auto reverb = makeReverb(0.5f, 0.5f);
  impulseResponse(*reverb, 2000);
  reverb->set(0.5f, 0.5f, 0.0f, 1.0f, 0.0f);
  auto before = std::make_unique<Reverb>(*reverb);
  for (float x : {0.8f, 0.0f, -0.3f}) {
    float l = x, r = x;
    reverb->process(l, r);
    EXPECT_EQ(l, x);
    EXPECT_EQ(r, x);
  }
  EXPECT_EQ(std::memcmp(reverb.get(), before.get(), sizeof(Reverb)), 0);
}

TEST_F(ReverbTest, NewSettingsKeepTheMemories) {
  auto reverb = makeReverb(0.5f, 0.5f);
  impulseResponse(*reverb, 3000);
  auto before = std::make_unique<Reverb>(*reverb);
  reverb->set(0.9f, 0.1f, 0.5f, 0.3f, 0.0f);
  EXPECT_EQ(std::memcmp(reverb->combs, before->combs, sizeof reverb->combs), 0);
  EXPECT_EQ(std::memcmp(reverb->allpasses, before->allpasses, sizeof reverb->allpasses), 0);
  EXPECT_EQ(std::memcmp(reverb->combStore, before->combStore, sizeof reverb->combStore), 0);
  EXPECT_EQ(std::memcmp(reverb->combIndex, before->combIndex, sizeof reverb->combIndex), 0);
  EXPECT_EQ(std::memcmp(reverb->allpassIndex, before->allpassIndex, sizeof reverb->allpassIndex),
            0);
  EXPECT_EQ(reverb->quiet, before->quiet);
}

TEST_F(ReverbTest, FreezesAfterTwelveSecondsOfSilenceAndResumesOnInput) {
  const int limit = static_cast<int>(12.0f * sampleRate);
  auto reverb = makeReverb(1.0f, 0.0f);
  // The impulse, then silence up to the last sample that still runs.
  Response response = impulseResponse(*reverb, limit + 2);
  EXPECT_EQ(reverb->quiet, limit + 1);
  EXPECT_NE(response.left.back(), 0.0f);  // the tail still moves at 12 s

  auto frozen = std::make_unique<Reverb>(*reverb);
  for (int n = 0; n < 1000; ++n) {
    float l = 0.0f, r = 0.0f;
    reverb->process(l, r);
    ASSERT_EQ(l, 0.0f);
    ASSERT_EQ(r, 0.0f);
  }
  EXPECT_EQ(std::memcmp(reverb.get(), frozen.get(), sizeof(Reverb)), 0);

  // Input below the silence threshold keeps it frozen; the next real input resumes the tail.
  float l = 4e-8f, r = 4e-8f;
  reverb->process(l, r);
  EXPECT_EQ(l, 4e-8f);
  l = 1e-3f;
  r = 0.0f;
  reverb->process(l, r);
  EXPECT_EQ(reverb->quiet, 0);
  EXPECT_NE(l, 1e-3f);
  for (int n = 0; n < 100; ++n) {
    l = r = 0.0f;
    reverb->process(l, r);
  }
  EXPECT_NE(l, 0.0f);
  EXPECT_EQ(reverb->quiet, 100);
}

TEST_F(ReverbTest, PredelayPushesTheTailBack) {
  sampleRate = 44100.0f;
  for (float predelay : {0.0f, 0.5f, 1.0f}) {  // 1 sample or less: no pre-delay
    auto plain = makeReverb(0.5f, 0.5f, 1.0f, 1.0f, predelay);
    Response response = impulseResponse(*plain, 3000);
    EXPECT_EQ(firstNonZero(response.left), 1116);
    EXPECT_NEAR(response.left[1116], 0.063f, 1e-7f);
    EXPECT_EQ(plain->preLeft.write, 3000);  // the lines are written all the same
    EXPECT_EQ(plain->preRight.write, 3000);
  }
  // The read is counted from the sample just written, which is 1 sample back.
  auto delayed = makeReverb(0.5f, 0.5f, 1.0f, 1.0f, 100.0f);
  EXPECT_EQ(firstNonZero(impulseResponse(*delayed, 3000).left), 1116 + 99);
}

TEST_F(ReverbTest, SettingsFromTheParameters) {
  struct Case {
    float rvSize, rvDamp, feedback, damp;
  };
  for (Case c : {Case{0.45f, 0.5f, 0.826f, 0.2f}, Case{0.0f, 0.0f, 0.7f, 0.0f},
                 Case{1.0f, 1.0f, 0.98f, 0.4f}, Case{3.0f, -2.0f, 0.98f, 0.0f}}) {
    auto reverb = makeReverb(0.0f, 0.0f);
    setReverb(*reverb, c.rvSize, c.rvDamp);
    EXPECT_NEAR(reverb->roomFeedback, c.feedback, 1e-6f) << c.rvSize;
    EXPECT_NEAR(reverb->damp, c.damp, 1e-6f) << c.rvDamp;
    EXPECT_EQ(reverb->mix, 1.0f);
    EXPECT_EQ(reverb->width, 1.0f);
    EXPECT_EQ(reverb->predelay, 0.0f);
  }
}

}  // namespace
