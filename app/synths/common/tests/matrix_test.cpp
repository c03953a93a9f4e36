// The eight-slot modulation matrix.
#include <array>

#include "engine_fixture.h"

using namespace kelo;

namespace {

constexpr int PARAMS = 226;
// Zero-based index of the first slot's source. Eight slots of five values fill indices 177 to 216,
// inside the 226 parameters.
constexpr int FIRST_SLOT = 177;
constexpr int SLOTS = 8;
constexpr int SOURCES = 12;
// Indexed by source number: only LFO1, LFO2 and RANDOM run from -1 to 1, the others from 0 to 1.
constexpr bool BIPOLAR[SOURCES] = {false, true,  true,  false, true,  false,
                                   false, false, false, false, false, false};
enum { LFO1 = 1, LFO2 = 2, VELOCITY = 3, RANDOM = 4, STEP = 5, MACRO1 = 8, MACRO4 = 11 };

struct Matrix {
  std::array<float, PARAMS> params{};
  std::array<float, SOURCES> sources{};
  std::array<float, PARAMS> mod{};

  // Slots count from 1, and so does dst: target 2 ends up in mod[1]. Source and via are numbers
  // into sources, stored as floats like any parameter.
  void slot(int n, float src, float dst, float min, float max, float via = 0.0f) {
    float* entry = &params[FIRST_SLOT + 5 * (n - 1)];
    entry[0] = src;
    entry[1] = dst;
    entry[2] = min;
    entry[3] = max;
    entry[4] = via;
  }
  // Clears the offsets first, so each run stands alone. The result refers to the member itself and
  // changes with the next run.
  const std::array<float, PARAMS>& run() {
    mod.fill(0.0f);
    applyMatrix(params.data(), FIRST_SLOT, SLOTS, sources.data(), BIPOLAR, SOURCES, mod.data(),
                PARAMS);
    return mod;
  }
};

TEST(Matrix, SourceShareSweepsFromMinToMax) {
  struct Case {
    int source;
    float value, min, max, offset;
  };
  // The offset is min + share · (max - min). A bipolar source is first mapped to (value + 1) / 2:
  // RANDOM at 0.5 has share 0.75. Min may exceed max: STEP at 0.25 from 1 to 0 gives 1 - 0.25 =
  // 0.75.
  for (Case c : {Case{VELOCITY, 0.0f, -0.2f, 0.6f, -0.2f}, Case{VELOCITY, 1.0f, -0.2f, 0.6f, 0.6f},
                 Case{VELOCITY, 0.5f, -0.2f, 0.6f, 0.2f}, Case{LFO1, -1.0f, -0.5f, 0.5f, -0.5f},
                 Case{LFO1, 1.0f, -0.5f, 0.5f, 0.5f}, Case{LFO2, 0.0f, 0.0f, 0.5f, 0.25f},
                 Case{RANDOM, 0.5f, 0.0f, 1.0f, 0.75f}, Case{STEP, 0.25f, 1.0f, 0.0f, 0.75f},
                 Case{MACRO4, 1.0f, 0.3f, 0.3f, 0.3f}}) {
    Matrix m;
    m.sources[c.source] = c.value;
    m.slot(1, static_cast<float>(c.source), 2.0f, c.min, c.max);
    EXPECT_NEAR(m.run()[1], c.offset, 1e-6f) << "source " << c.source << " at " << c.value;
  }
}

TEST(Matrix, ViaScalesTheSlotByItsOwnShare) {
  struct Case {
    int via;
    float viaValue, offset;
  };
  // The slot alone would give 1, so the offset shows the via's share directly: LFO1 at 0 counts as
  // 0.5. A via of 0 or 12 names no source and leaves the slot at full strength.
  for (Case c : {Case{VELOCITY, 0.7f, 0.7f}, Case{VELOCITY, 0.0f, 0.0f}, Case{LFO1, -1.0f, 0.0f},
                 Case{LFO1, 0.0f, 0.5f}, Case{0, 0.0f, 1.0f}, Case{12, 0.0f, 1.0f}}) {
    Matrix m;
    m.sources[MACRO1] = 1.0f;
    // Via 12 is one past the last source, so writing its value would run off the array.
    if (c.via >= 1 && c.via < SOURCES) m.sources[c.via] = c.viaValue;
    m.slot(1, MACRO1, 2.0f, 0.0f, 1.0f, static_cast<float>(c.via));
    EXPECT_NEAR(m.run()[1], c.offset, 1e-6f) << "via " << c.via;
  }
}

TEST(Matrix, SlotsOnOneTargetAddUp) {
  Matrix m;
  m.sources[MACRO1] = 1.0f;
  // With min equal to max the offset stays 0.3 whatever the source's share is.
  m.slot(1, MACRO1, 5.0f, 0.3f, 0.3f);
  m.slot(8, MACRO1, 5.0f, 0.3f, 0.3f);
  EXPECT_FLOAT_EQ(m.run()[4], 0.6f);
  m.slot(4, MACRO1, 5.0f, 0.9f, 0.9f);
  EXPECT_FLOAT_EQ(m.run()[4], 1.5f);  // not limited here
}

TEST(Matrix, SlotsWithoutSourceOrTargetAreInert) {
  struct Case {
    float src, dst;
  };
  for (Case c : {Case{0, 2}, Case{MACRO1, 0}, Case{12, 2}, Case{-1, 2}, Case{MACRO1, 227},
                 Case{MACRO1, -3}, Case{NAN, 2}, Case{MACRO1, NAN}}) {
    Matrix m;
    // With every source at 1, the via passes the slot in full and min = max = 0.4 would show up at
    // once, so a zero can only mean that the slot was skipped.
    m.sources.fill(1.0f);
    m.slot(3, c.src, c.dst, 0.4f, 0.4f, VELOCITY);
    for (float offset : m.run()) ASSERT_EQ(offset, 0.0f) << c.src << " → " << c.dst;
  }
}

TEST(Matrix, TargetsRunToTheLastParameterAndTakeTheIntegerPart) {
  Matrix m;
  m.sources[VELOCITY] = 1.0f;
  m.slot(1, VELOCITY, 226.0f, 0.0f, 0.5f);
  m.slot(2, 3.9f, 1.7f, 0.0f, 0.25f);  // Src 3, Dst 1
  const auto& mod = m.run();
  EXPECT_EQ(mod[225], 0.5f);
  EXPECT_EQ(mod[0], 0.25f);
}

TEST(Matrix, AddsToOffsetsAlreadyPresent) {
  Matrix m;
  m.sources[MACRO1] = 1.0f;
  m.slot(1, MACRO1, 10.0f, 0.2f, 0.2f);
  m.mod.fill(0.0f);
  m.mod[9] = 0.5f;
  // Called directly because run() would clear the 0.5 already there. The slot adds its 0.2 to
  // that.
  applyMatrix(m.params.data(), FIRST_SLOT, SLOTS, m.sources.data(), BIPOLAR, SOURCES, m.mod.data(),
              PARAMS);
  EXPECT_FLOAT_EQ(m.mod[9], 0.7f);
}

}  // namespace
