// The compiled parameter table agrees with its source, params.mjs.
#include <cstdio>
#include <sstream>
#include <string>

#include "engine_fixture.h"

namespace kelo::testing {
namespace {

// Returns all that the command writes to standard output. A pipe that fails to open gives an empty
// string and the exit status is dropped, so a node that cannot run shows up only as missing rows,
// which the tests catch by comparing their row count with P_COUNT.
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// One line per parameter of params.mjs: `expression` (of `p`) as node prints it.
std::istringstream eachParam(const std::string& expression) {
  // The script sits inside double quotes for the shell, so an expression may quote its strings
  // with single quotes only.
  return std::istringstream(run("node -e \"import('" KELO_PARAMS_SOURCE
                                "').then(({PARAMS}) => PARAMS.forEach(p => console.log(" +
                                expression + ")))\""));
}

TEST(ParamsTable, MatchesTheMetadataSourceEntryByEntry) {
  std::istringstream lines =
      eachParam("p.key, p.default, p.info.min, p.info.max, p.info.low, p.info.curve");
  int index = 0;
  std::string key;
  float value, min, max, low;
  int curve;
  // console.log puts spaces between its arguments, which is what >> splits on. The first row that
  // does not parse ends the loop, and the count after it then falls short.
  while (lines >> key >> value >> min >> max >> low >> curve) {
    // Stops the test before a surplus row could index past the end of the tables.
    ASSERT_LT(index, P_COUNT);
    EXPECT_EQ(key, PARAM_KEYS[index]);
    EXPECT_EQ(value, PARAM_DEFAULTS[index]) << key;
    EXPECT_EQ(min, PARAM_INFO[index].min) << key;
    EXPECT_EQ(max, PARAM_INFO[index].max) << key;
    EXPECT_EQ(low, PARAM_INFO[index].low) << key;
    EXPECT_EQ(curve, PARAM_INFO[index].curve) << key;
    ++index;
  }
  EXPECT_EQ(index, P_COUNT);
}

TEST(ParamsTable, BlocksStartWhereTheEngineReadsThem) {
  struct Case {
    int index, expected;
  };
  // The pads fill 0 to 95, twelve parameters each, and the lanes 96 to 151, seven each. Moving a
  // block shifts all the numbers after it.
  for (Case c : {Case{P_k1Model, 0}, Case{P_k8Choke, 95}, Case{P_r1Mode, 96}, Case{P_r8Steps, 151},
                 Case{P_groove, 152}, Case{P_keyMode, 164}, Case{P_l1Wave, 165},
                 Case{P_l2Bars, 172}, Case{P_macro1, 173}, Case{P_m1Src, FIRST_SLOT},
                 Case{P_m8Via, 216}, Case{P_drMode, 217}, Case{P_volume, 225},
                 Case{P_COUNT, 226}}) {
    EXPECT_EQ(c.index, c.expected);
  }
  EXPECT_EQ(P_k2Model - P_k1Model, INSTRUMENT_STRIDE);
  EXPECT_EQ(P_r2Mode - P_r1Mode, LANE_STRIDE);
  EXPECT_EQ(P_l2Wave - P_l1Wave, LFO_STRIDE);
  EXPECT_EQ(P_m2Src - P_m1Src, SLOT_STRIDE);
}

TEST(ParamsTable, OnlyDecaysLfoRatesAndBarsAreLogarithmic) {
  int logarithmic = 0;
  for (int i = 0; i < P_COUNT; ++i) {
    if (PARAM_INFO[i].curve != 1) continue;
    ++logarithmic;
    EXPECT_EQ(PARAM_INFO[i].low, PARAM_INFO[i].min) << PARAM_KEYS[i];
  }
  // Eight pad decays, two LFO rates and two LFO bar lengths make 12; the checks below sample one
  // of each kind.
  EXPECT_EQ(logarithmic, 8 + 2 + 2);
  EXPECT_EQ(PARAM_INFO[P_k5Decay].curve, 1);
  EXPECT_EQ(PARAM_INFO[P_l2Rate].curve, 1);
  EXPECT_EQ(PARAM_INFO[P_l1Bars].curve, 1);
}

TEST(ParamsTable, DefaultKitIsKickSnareHatsClapRimTomCymbal) {
  const float models[] = {M_KICK, M_SNARE, M_HAT, M_HAT, M_CLAP, M_RIM, M_TOM, M_CYMBAL};
  for (int pad = 0; pad < SLOTS; ++pad) {
    EXPECT_EQ(PARAM_DEFAULTS[P_k1Model + INSTRUMENT_STRIDE * pad], models[pad]) << "pad " << pad + 1;
  }
}

}  // namespace
}  // namespace kelo::testing

#include "kelo_descriptors.h"

namespace kelo::testing {
namespace {

TEST(ParamsTable, HostDescriptorsMatchTheSource) {
  std::istringstream lines = eachParam(
      "JSON.stringify([p.key, p.name, p.unit, p.kind, p.min, p.max, "
      "(p.list || []).map(e => e.value + '=' + e.label).join('|')])");
  // Indexed by d.kind, so the order must follow that field's numeric values.
  const char* kinds[] = {"plain", "log", "integer", "list"};
  std::string line;
  int index = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(index, P_COUNT);
    const ParamDescriptor& d = PARAM_DESCRIPTORS[index];
    std::string list;
    for (int i = 0; i < d.count; ++i) {
      std::ostringstream entry;
      entry << d.list[i].value << "=" << d.list[i].label;
      list += (i ? "|" : "") + entry.str();
    }
    std::ostringstream mine;
    // Rebuilds JSON.stringify's text by hand without escaping, and the stream prints six
    // significant digits, so names and limits must read the same under both.
    mine << "[\"" << d.key << "\",\"" << d.name << "\",\"" << d.unit << "\",\"" << kinds[d.kind]
         << "\"," << d.min << "," << d.max << ",\"" << list << "\"]";
    EXPECT_EQ(mine.str(), line);
    ++index;
  }
  EXPECT_EQ(index, P_COUNT);
  EXPECT_EQ(PARAM_DESCRIPTORS[P_m1Dst].count, 120);
  EXPECT_STREQ(PARAM_DESCRIPTORS[P_m1Dst].list[81].label, "Lane 1 Chance");
  // A destination is a parameter's index plus one, so the last entry, 226, is P_volume at 225.
  EXPECT_EQ(PARAM_DESCRIPTORS[P_m1Dst].list[119].value, 226.0f);
}

}  // namespace
}  // namespace kelo::testing
