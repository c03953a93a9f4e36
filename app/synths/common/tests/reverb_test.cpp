// The comb and all-pass reverb.
#include <algorithm>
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

TEST_F(ReverbTest, LengthsScaleWithTheRateUpTo192Kilohertz) {
  struct Case {
    float rate;
    int combs[8], allpasses[4];
  };
  for (const Case& c :
       {Case{44100, {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617}, {556, 441, 341, 225}},
        Case{48000, {1214, 1293, 1389, 1475, 1547, 1622, 1694, 1760}, {605, 480, 371, 244}},
        Case{96000, {2429, 2586, 2779, 2951, 3095, 3245, 3389, 3520}, {1210, 960, 742, 489}},
        Case{192000, {4858, 5172, 5559, 5903, 6191, 6491, 6778, 7040}, {2420, 1920, 1484, 979}}}) {
    float scale = c.rate / 44100.0f;
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(Reverb::combLength(i, 0, scale), c.combs[i]) << c.rate << " comb " << i;
      EXPECT_EQ(Reverb::combLength(i, 1, scale), c.combs[i] + 23) << c.rate << " comb " << i;
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Reverb::allpassLength(i, 0, scale), c.allpasses[i]) << c.rate << " ap " << i;
      EXPECT_EQ(Reverb::allpassLength(i, 1, scale), c.allpasses[i] + 23) << c.rate << " ap " << i;
    }
  }
  // Beyond 192 kHz the longest delays stop at the ends of their memories.
  float scale = 384000.0f / 44100.0f;
  EXPECT_EQ(Reverb::combLength(0, 0, scale), COMB_MEMORY - 1);
  EXPECT_EQ(Reverb::allpassLength(0, 1, scale), ALLPASS_MEMORY - 1);
  EXPECT_EQ(Reverb::allpassLength(3, 0, scale), 1959);
}

TEST_F(ReverbTest, FirstEchoComesFromTheShortestCombOfEachSide) {
  struct Case {
    float rate;
    int left, right;
  };
  for (Case c : {Case{44100, 1116, 1139}, Case{48000, 1214, 1237}, Case{96000, 2429, 2452},
                 Case{192000, 4858, 4881}}) {
    sampleRate = c.rate;
    auto reverb = makeReverb(0.5f, 0.5f);
    Response response = impulseResponse(*reverb, 5000);
    EXPECT_EQ(firstNonZero(response.left), c.left) << c.rate;
    EXPECT_EQ(firstNonZero(response.right), c.right) << c.rate;
  }
}

// Correlation of the two sides' wet responses over [from, to) seconds.
double sideCorrelation(const Response& response, double fromSeconds, double toSeconds) {
  size_t from = static_cast<size_t>(fromSeconds * sampleRate);
  size_t to = static_cast<size_t>(toSeconds * sampleRate);
  double lr = 0.0, ll = 0.0, rr = 0.0;
  for (size_t i = from; i < to; ++i) {
    lr += static_cast<double>(response.left[i]) * response.right[i];
    ll += static_cast<double>(response.left[i]) * response.left[i];
    rr += static_cast<double>(response.right[i]) * response.right[i];
  }
  return lr / std::sqrt(ll * rr);
}

// Every comb of both sides a delay of its own: no two ring at the same pitch.
int distinctCombLengths(const Reverb& reverb) {
  std::vector<int> lengths(&reverb.combLengthNow[0][0], &reverb.combLengthNow[0][0] + 16);
  std::sort(lengths.begin(), lengths.end());
  return static_cast<int>(std::unique(lengths.begin(), lengths.end()) - lengths.begin());
}

TEST_F(ReverbTest, HighRatesSoundLikeFortyEightKilohertz) {
  // At 48 kHz: sides decorrelated (about 0.02) and the tail falls by a
  // certain amount between its first quarter second and its second second.
  auto reverb48 = makeReverb(0.45f, 0.5f);
  Response response48 = impulseResponse(*reverb48, 96000);
  double decay48 = energy(response48.left, 1.0, 2.0) / energy(response48.left, 0.0, 0.25);
  for (float rate : {96000.0f, 192000.0f}) {
    sampleRate = rate;
    auto reverb = makeReverb(0.45f, 0.5f);
    Response response = impulseResponse(*reverb, static_cast<int>(2.0f * rate));
    EXPECT_EQ(distinctCombLengths(*reverb), 16) << rate;
    EXPECT_LT(std::fabs(sideCorrelation(response, 0.1, 2.0)), 0.1) << rate;
    double decay = energy(response.left, 1.0, 2.0) / energy(response.left, 0.0, 0.25);
    EXPECT_GT(decay, decay48 / 4.0) << rate;
    EXPECT_LT(decay, decay48 * 4.0) << rate;
    // The first echo comes at the same time, 25.3 ms.
    EXPECT_NEAR(firstNonZero(response.left) / rate, 1214 / 48000.0, 1e-4) << rate;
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
  Response response = impulseResponse(*reverb, 52000);  // the last window ends at 1.05 s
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

// The largest output over [from, to) samples.
float peakBetween(const std::vector<float>& x, size_t from, size_t to) {
  float peak = 0.0f;
  for (size_t i = from; i < to; ++i) peak = std::fmax(peak, std::fabs(x[i]));
  return peak;
}

TEST_F(ReverbTest, FreezesOnceTheInputIsSilentForTwelveSecondsAndTheTailInaudible) {
  const int limit = static_cast<int>(12.0f * sampleRate);
  const size_t hold = static_cast<size_t>(0.1f * sampleRate);
  struct Case {
    float size, damp;
    bool audibleAtTwelveSeconds;
  };
  for (Case c : {Case{0.0f, 0.5f, false}, Case{1.0f, 0.0f, true}}) {
    SCOPED_TRACE(c.size);
    auto reverb = makeReverb(c.size, c.damp);
    Response response = impulseResponse(*reverb, 60 * 48000);
    // The silence count stands still from the first frozen sample on.
    size_t frozenAt = static_cast<size_t>(reverb->quiet) + 1;
    ASSERT_LT(frozenAt, response.left.size()) << "never froze";
    EXPECT_GT(static_cast<int>(frozenAt), limit);
    for (size_t n = frozenAt; n < response.left.size(); n += 4800) {
      ASSERT_EQ(response.left[n], 0.0f) << n;
    }
    EXPECT_LT(peakBetween(response.left, frozenAt - hold, frozenAt), Reverb::TAIL_FLOOR);
    EXPECT_LT(peakBetween(response.right, frozenAt - hold, frozenAt), Reverb::TAIL_FLOOR);
    // A small room's tail has long gone at 12 s: it freezes then, as soon as
    // the input has been silent long enough. A large room's tail still sounds.
    bool audible = peakBetween(response.left, limit - hold, limit) >= Reverb::TAIL_FLOOR;
    EXPECT_EQ(audible, c.audibleAtTwelveSeconds);
    if (!c.audibleAtTwelveSeconds) EXPECT_EQ(static_cast<int>(frozenAt), limit + 2);
  }
}

TEST_F(ReverbTest, AFrozenTailResumesOnTheNextInput) {
  auto reverb = makeReverb(0.0f, 0.5f);
  impulseResponse(*reverb, static_cast<int>(12.0f * sampleRate) + 2);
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
  for (int n = 0; n < 2000; ++n) {
    l = r = 0.0f;
    reverb->process(l, r);
  }
  EXPECT_NE(l, 0.0f);
  EXPECT_EQ(reverb->quiet, 2000);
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

namespace {

// Blocks work each delay line a run at a time (split where a line wraps,
// four samples per vector step) and skip the freeze checks where no freeze
// can come: every block size must give what sample-by-sample processing gives,
// output and state, through bursts, silences long enough to freeze, and wake-ups.
TEST_F(ReverbTest, BlocksOfAnySizeMatchSampleBySample) {
  struct Case {
    float rate, size, damp, predelay;
    float laterRate;  // the rate set half way (memories kept), or 0
    float silenceSeconds;
  };
  const Case cases[] = {
      {48000.0f, 0.45f, 0.5f, 0.0f, 0.0f, 13.5f},
      {44100.0f, 1.0f, 0.0f, 0.0f, 0.0f, 14.0f},  // a tail still audible after 12 s of silent input
      {8000.0f, 0.0f, 1.0f, 0.0f, 0.0f, 13.5f},   // freezes soon after 12 s of silence
      {8000.0f, 1.0f, 0.0f, 0.0f, 0.0f, 24.0f},   // freezes once the tail has faded, well after 12 s
      {192000.0f, 0.7f, 0.3f, 37.5f, 0.0f, 0.5f},  // pre-delay
      {48000.0f, 0.6f, 0.2f, 1.5f, 0.0f, 1.0f},   // pre-delay read next to the sample just written
      {300.0f, 0.9f, 0.1f, 0.0f, 0.0f, 13.5f},    // delays of 2 to 26 samples: runs shorter than a vector
      {96000.0f, 0.8f, 0.4f, 0.0f, 8000.0f, 0.5f},  // positions left beyond the shorter lengths
  };
  const int blocks[] = {1, 3, 4, 7, 37, 128, 300};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    sampleRate = c.rate;
    // Two bursts of noise, each followed by silence.
    const int burst = static_cast<int>(0.25f * c.rate) + 5;
    const int silence = static_cast<int>(c.silenceSeconds * c.rate);
    std::vector<float> input;
    u32 noise = 12345u;
    for (int round = 0; round < 2; ++round) {
      for (int n = 0; n < burst; ++n) {
        noise = noise * 1664525u + 1013904223u;
        input.push_back(static_cast<float>(static_cast<int>(noise >> 8) - (1 << 23)) * 0x1p-24f);
      }
      input.insert(input.end(), silence, 0.0f);
    }
    const size_t half = input.size() / 2;

    auto single = makeReverb(c.size, c.damp, 1.0f, 0.8f, c.predelay);
    std::vector<float> expectedLeft(input), expectedRight(input);
    for (size_t n = 0; n < input.size(); ++n) {
      if (n == half && c.laterRate > 0.0f) {
        sampleRate = c.laterRate;
        single->set(c.size, c.damp, 1.0f, 0.8f, c.predelay);
      }
      expectedRight[n] *= -0.5f;
      single->process(expectedLeft[n], expectedRight[n]);
    }

    for (int block : blocks) {
      SCOPED_TRACE(block);
      sampleRate = c.rate;
      auto blocked = makeReverb(c.size, c.damp, 1.0f, 0.8f, c.predelay);
      std::vector<float> left(input), right(input);
      for (float& x : right) x *= -0.5f;
      for (size_t done = 0; done < input.size();) {
        size_t end = std::min(done + block, input.size());
        if (done < half && end > half) end = half;  // a block ends where the rate changes
        if (done == half && c.laterRate > 0.0f) {
          sampleRate = c.laterRate;
          blocked->set(c.size, c.damp, 1.0f, 0.8f, c.predelay);
        }
        blocked->processBlock(&left[done], &right[done], static_cast<int>(end - done));
        done = end;
      }
      ASSERT_EQ(std::memcmp(left.data(), expectedLeft.data(), left.size() * sizeof(float)), 0);
      ASSERT_EQ(std::memcmp(right.data(), expectedRight.data(), right.size() * sizeof(float)), 0);
      ASSERT_EQ(std::memcmp(blocked.get(), single.get(), sizeof(Reverb)), 0);
    }
  }
}

}  // namespace
