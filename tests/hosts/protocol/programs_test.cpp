// The 73 factory programs: the host's program list (VST3), and loading a program
// sets the 226 engine parameters' host forms from its row and nothing else.
#include <cmath>
#include <cstring>

#include "hosts_fixture.h"
#include "kelo_descriptors.h"
#include "kelo_factory_programs.h"

namespace kelo::hosts {
namespace {

bool placeholderPrograms() { return std::strncmp(FACTORY_PROGRAM_NAMES[0], "Placeholder", 11) == 0; }

double hostFormOf(int engineIndex, float value) {
  const ParamDescriptor& d = PARAM_DESCRIPTORS[engineIndex];
  if (d.kind != KIND_LIST) return value;
  for (int p = 0; p < d.count; ++p)
    if (std::fabs(d.list[p].value - value) < 1e-4f) return p;
  return 0;
}

// Every engine parameter reads its program row's host form; the host-side ones
// keep theirs.
void expectRow(PluginHost& host, int program, const double hostSide[HOST_SIDE]) {
  for (int i = 0; i < PARAM_COUNT; ++i) {
    const double expected = hostFormOf(i, FACTORY_PROGRAM_VALUES[program][i]);
    EXPECT_NEAR(host.value(HOST_SIDE + i), expected, 1e-4 * std::max(1.0, std::fabs(expected)))
        << "program " << program << ", " << PARAM_DESCRIPTORS[i].key;
  }
  for (int i = 0; i < HOST_SIDE - 1; ++i) EXPECT_EQ(host.value(i), hostSide[i]) << "program " << program;
}

TEST(Vst3, TheProgramListNamesTheFactoryPrograms) {
  auto host = open("VST3");
  ASSERT_EQ(host->programCount(), FACTORY_PROGRAM_COUNT);
  for (int p = 0; p < FACTORY_PROGRAM_COUNT; ++p) EXPECT_EQ(host->programName(p), FACTORY_PROGRAM_NAMES[p]) << p;
  if (placeholderPrograms()) GTEST_SKIP() << "the factory programs table is not built yet";
  EXPECT_EQ(host->programName(0), "Electronic: Init");
  EXPECT_EQ(host->programName(4), "Latin: Sertão Baião");
  EXPECT_EQ(host->programName(72), "Euclid & glitch: Glitch Insects");
}

TEST(Vst3, ProgramsLoadTheirRowsThroughTheProgramChangeParameter) {
  auto host = open("VST3");
  host->setValue(0, 1.0);  // host-side parameters are not part of a program
  host->setValue(2, 5.0);
  render(*host, BLOCK);
  const double hostSide[HOST_SIDE] = {1, 0, 5, 0, 0};
  for (int program : {1, 0, 72, 38}) {
    ASSERT_TRUE(host->loadProgram(program));
    render(*host, BLOCK);
    expectRow(*host, program, hostSide);
  }
}

TEST_P(EachFormat, AProgramInTheHostsStateLoadsItsRow) {
  // The state of a host project that recorded program p and no other values.
  for (int program : {0, 1, 72}) {
    auto host = open(GetParam());
    ASSERT_TRUE(host->loadState(stateStream({}, program)));
    render(*host, BLOCK);
    const double hostSide[HOST_SIDE] = {0, 0, 2, 0, 0};
    expectRow(*host, program, hostSide);
  }
}

TEST_P(EachFormat, Program73DoesNothing) {
  auto host = open(GetParam());
  host->setValue(HOST_SIDE + P_k1Tune, 5.0);
  render(*host, BLOCK);
  std::vector<double> before;
  for (int i = 0; i < host->parameterCount(); ++i) before.push_back(host->value(i));
  ASSERT_TRUE(host->loadState(stateStream({}, 73)));
  render(*host, BLOCK);
  for (int i = 0; i < host->parameterCount(); ++i) EXPECT_EQ(host->value(i), before[i]) << i;
}

TEST_P(EachFormat, TellingRowsOfTheFactoryPrograms) {
  if (placeholderPrograms()) GTEST_SKIP() << "the factory programs table is not built yet";
  auto host = open(GetParam());
  // Program 0 changes exactly four engine values of a fresh instance.
  ASSERT_TRUE(host->loadState(stateStream({}, 0)));
  render(*host, BLOCK);
  std::vector<std::string> changed;
  for (int i = 0; i < PARAM_COUNT; ++i) {
    if (std::fabs(host->value(HOST_SIDE + i) - hostFormOf(i, PARAM_DEFAULTS[i])) > 1e-6)
      changed.push_back(PARAM_DESCRIPTORS[i].key);
  }
  EXPECT_EQ(changed, (std::vector<std::string>{"k3Decay", "k3Choke", "k4Decay", "k4Choke"}));
  // Program 1: "fill" keeps position 2 (every 4 bars), "groove" is position 0 (Son clave).
  ASSERT_TRUE(host->loadState(stateStream({}, 1)));
  render(*host, BLOCK);
  EXPECT_EQ(host->value(HOST_SIDE + P_fill), 2.0);
  EXPECT_EQ(host->value(HOST_SIDE + P_groove), 0.0);
  EXPECT_EQ(host->value(HOST_SIDE + P_k4Model), 4.0);
  EXPECT_NEAR(host->value(HOST_SIDE + P_m1Min), -0.008, 1e-6);
  // Program 72: lane modes and masks.
  ASSERT_TRUE(host->loadState(stateStream({}, 72)));
  render(*host, BLOCK);
  EXPECT_EQ(host->value(HOST_SIDE + P_r1Mode), 3.0);
  EXPECT_EQ(host->value(HOST_SIDE + P_r1Steps), 5265.0);
  EXPECT_EQ(host->value(HOST_SIDE + P_r2Steps), 50500.0);
  EXPECT_EQ(host->value(HOST_SIDE + P_r8Rotate), 11.0);
}

TEST_P(EachFormat, LoadingAProgramKeepsARunningRhythmRunning) {
  auto host = open(GetParam());
  render(*host, BLOCK, {midi(0, 0x90, 120, 100)});  // a rhythm key, held
  ASSERT_EQ(host->value(4), 1.0);
  ASSERT_TRUE(host->loadState(stateStream({}, 1)));
  for (int block = 0; block < 4; ++block) render(*host, BLOCK);
  EXPECT_EQ(host->value(4), 1.0);
}

}  // namespace
}  // namespace kelo::hosts
