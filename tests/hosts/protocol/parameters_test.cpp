// The 231 host parameters as hosts see them: names, ranges, defaults, flags and
// every value list, exactly the generated descriptor table behind the five
// host-side parameters; values read back after instantiation and after a set.
#include <cmath>

#include "hosts_fixture.h"
#include "kelo_descriptors.h"

namespace kelo::hosts {
namespace {

struct HostSide {
  const char* name;
  double min, max, defaultValue;
  bool automatable, readOnly;
  std::vector<std::string> labels;  // a restricted list, or none
};

const HostSide HOST_SIDE_PARAMETERS[HOST_SIDE] = {
    {"Rhythm", 0, 1, 0, true, false, {"Off (pads only)", "With transport"}},
    {"Rhythm Variation", 0, 7, 0, true, false, {}},
    {"Pattern Bars", 0, 5, 2, true, false, {"1 bar", "2 bars", "4 bars", "8 bars", "16 bars", "32 bars"}},
    {"Write MIDI Pattern", 0, 1, 0, true, false, {}},
    {"Rhythm Running", 0, 1, 0, false, true, {}},
};

// The host form of an engine default: its list position for a value list.
double hostDefault(const ParamDescriptor& d) {
  if (d.kind != KIND_LIST) return d.defaultValue;
  for (int p = 0; p < d.count; ++p)
    if (std::fabs(d.list[p].value - d.defaultValue) < 1e-4f) return p;
  return 0;
}

TEST_P(EachFormat, PublishesTheHostSideParametersThenTheDescriptorTable) {
  auto host = open(GetParam());
  ASSERT_EQ(host->parameterCount(), 231);
  for (int i = 0; i < HOST_SIDE; ++i) {
    const HostSide& expected = HOST_SIDE_PARAMETERS[i];
    const ParameterInfo p = host->parameter(i);
    EXPECT_EQ(p.name, expected.name);
    EXPECT_EQ(p.min, expected.min) << p.name;
    EXPECT_EQ(p.max, expected.max) << p.name;
    EXPECT_EQ(p.defaultValue, expected.defaultValue) << p.name;
    EXPECT_EQ(p.automatable, expected.automatable) << p.name;
    EXPECT_EQ(p.readOnly, expected.readOnly) << p.name;
    EXPECT_EQ(p.unit, "") << p.name;
    if (GetParam() == "VST3") EXPECT_EQ(p.isList, !expected.labels.empty()) << p.name;
    for (size_t position = 0; position < expected.labels.size(); ++position)
      EXPECT_EQ(host->valueText(i, position), expected.labels[position]) << p.name;
  }
  for (int i = 0; i < PARAM_COUNT; ++i) {
    const ParamDescriptor& d = PARAM_DESCRIPTORS[i];
    const ParameterInfo p = host->parameter(HOST_SIDE + i);
    EXPECT_EQ(p.name, d.name) << i;
    EXPECT_TRUE(p.automatable) << d.name;
    EXPECT_FALSE(p.readOnly) << d.name;
    if (GetParam() == "VST3") {
      EXPECT_EQ(p.shortName, d.name);
      EXPECT_EQ(p.unit, d.unit) << d.name;
      EXPECT_EQ(p.isList, d.kind == KIND_LIST) << d.name;
      if (d.kind == KIND_INTEGER) EXPECT_EQ(p.stepCount, static_cast<int>(d.max - d.min)) << d.name;
      if (d.kind == KIND_LIST) EXPECT_EQ(p.stepCount, d.count - 1) << d.name;
    } else {
      EXPECT_EQ(p.symbol, d.key) << d.name;  // DPF publishes the symbol as the CLAP module
      EXPECT_EQ(p.stepCount, d.kind == KIND_INTEGER || d.kind == KIND_LIST ? 1 : 0) << d.name;
    }
    if (d.kind == KIND_LIST) {
      EXPECT_EQ(p.min, 0) << d.name;
      EXPECT_EQ(p.max, d.count - 1) << d.name;
    } else {
      EXPECT_FLOAT_EQ(p.min, d.min) << d.name;
      EXPECT_FLOAT_EQ(p.max, d.max) << d.name;
    }
    EXPECT_NEAR(p.defaultValue, hostDefault(d), 1e-5 * std::max(1.0, std::fabs(static_cast<double>(d.max)))) << d.name;
  }
}

TEST_P(EachFormat, EveryValueListShowsItsLabelsByPosition) {
  auto host = open(GetParam());
  int lists = 0;
  for (int i = 0; i < PARAM_COUNT; ++i) {
    const ParamDescriptor& d = PARAM_DESCRIPTORS[i];
    if (d.kind != KIND_LIST) continue;
    ++lists;
    for (int position = 0; position < d.count; ++position)
      EXPECT_EQ(host->valueText(HOST_SIDE + i, position), d.list[position].label) << d.name << " " << position;
  }
  EXPECT_GT(lists, 0);
  // Labels beyond ASCII arrive whole (Choke "—", Groove "Bembé 12/8").
  EXPECT_EQ(host->valueText(HOST_SIDE + P_k1Choke, 0), "—");
  EXPECT_EQ(host->valueText(HOST_SIDE + P_groove, 10), "Bembé 12/8");
}

TEST_P(EachFormat, AFreshInstanceReadsEveryDefault) {
  auto host = open(GetParam());
  for (int i = 0; i < host->parameterCount(); ++i) {
    const ParameterInfo p = host->parameter(i);
    EXPECT_NEAR(host->value(i), p.defaultValue, 1e-5 * std::max(1.0, std::fabs(p.max))) << p.name;
  }
  EXPECT_EQ(host->value(0), 0.0);  // "Rhythm": off
  EXPECT_EQ(host->value(2), 2.0);  // "Pattern Bars": 4 bars
}

TEST_P(EachFormat, ValuesSetThroughTheHostReadBack) {
  auto host = open(GetParam());
  struct Case {
    int index;
    double value;
  };
  // "Rhythm" is the first parameter: it must take and keep a value too.
  const Case cases[] = {{0, 1},  {1, 5},  {2, 4},  {HOST_SIDE + P_rate, 2}, {HOST_SIDE + P_k1Tune, -7},
                        {HOST_SIDE + P_m1Dst, 119}, {HOST_SIDE + P_volume, 0.25}, {HOST_SIDE + P_r1Steps, 50500}};
  for (const Case& c : cases) host->setValue(c.index, c.value);
  render(*host, BLOCK);
  for (const Case& c : cases) EXPECT_NEAR(host->value(c.index), c.value, 1e-4) << host->parameter(c.index).name;
}

TEST_P(EachFormat, RhythmRunningFollowsTheEngineAndIgnoresTheHost) {
  auto host = open(GetParam());
  host->setValue(4, 1.0);
  render(*host, BLOCK);
  EXPECT_EQ(host->value(4), 0.0);
  // A rhythm key starts the rhythm: the output reports it after the block.
  render(*host, BLOCK, {midi(0, 0x90, 120, 100)});
  EXPECT_EQ(host->value(4), 1.0);
  render(*host, BLOCK, {midi(0, 0x80, 120, 0)});
  EXPECT_EQ(host->value(4), 0.0);
}

TEST(Vst3, OnlyThePublishedParametersAndTheProgramAreAutomatable) {
  // DPF's 2080 hidden MIDI controller parameters are not automatable, so hosts do
  // not keep automation or saved values for them.
  auto host = open("VST3");
  EXPECT_EQ(vst3AutomatableCount(*host), 230 + 1);
}

}  // namespace
}  // namespace kelo::hosts
