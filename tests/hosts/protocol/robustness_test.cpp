// Whatever a host, a stored project or the editor feeds the plug-in, the
// instance keeps playing clean audio and its saved state reloads: values that
// are not numbers, huge values, recordings of garbage, bytes a project cannot
// hold, and a non-finite state inside the engine itself.
#include <sys/resource.h>

#include <cmath>
#include <functional>
#include <random>

#include "hosts_fixture.h"
#include "kelo_descriptors.h"

namespace kelo::hosts {
namespace {

using States = std::vector<std::pair<std::string, std::string>>;

constexpr int PAD1_SOUND = HOST_SIDE + 0;  // "Pad 1 Sound"
constexpr float SAMPLE_SOUND = 18.0f;      // its list position "Sample"

// Every stored parameter of a project, each with the same text.
States everyParameter(const std::string& text) {
  States values;
  for (const HostSideParam& p : HOST_SIDE_PARAMS) values.push_back({p.symbol, text});
  for (const ParamDescriptor& d : PARAM_DESCRIPTORS) values.push_back({d.key, text});
  return values;
}

// Renders `blocks` blocks, striking every pad at the start of each; false at
// the first sample that is not a finite number. `peak` gets the loudest sample.
bool playsFinite(PluginHost& host, int blocks, float& peak) {
  peak = 0.0f;
  for (int b = 0; b < blocks; ++b) {
    std::vector<MidiMessage> notes;
    if (b % 8 == 0)
      for (int note = 36; note < 44; ++note) notes.push_back(midi(0, 0x90, note, 127));
    const Audio audio = render(host, BLOCK, notes);
    for (size_t i = 0; i < audio.left.size(); ++i) {
      if (!std::isfinite(audio.left[i]) || !std::isfinite(audio.right[i])) return false;
    }
    peak = std::max(peak, audio.peak());
  }
  return true;
}

// Little-endian float32 samples from 32-bit patterns.
std::vector<uint8_t> sampleBits(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(w >> shift));
  return bytes;
}

std::vector<uint8_t> randomBytes(size_t count) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

struct Poison {
  const char* what;
  std::function<void(PluginHost&)> feed;
};

void loadPadOne(PluginHost& host, const std::vector<uint8_t>& sampleBytes) {
  ASSERT_TRUE(host.loadState(stateStream({{"pad1", padValue(sampleBytes)}})));
  host.setValue(PAD1_SOUND, SAMPLE_SOUND);
}

TEST_P(EachFormat, NothingFedToThePlugInLeavesItsOutputNonFinite) {
  const float huge = 3e38f;
  const std::vector<Poison> poisons = {
      {"note velocity nan", [](PluginHost& h) { ASSERT_TRUE(h.loadState(stateStream({{"note", "36 nan"}}))); }},
      {"note velocity inf", [](PluginHost& h) { ASSERT_TRUE(h.loadState(stateStream({{"note", "38 inf"}}))); }},
      {"recording of NaN and infinities",
       [](PluginHost& h) { loadPadOne(h, sampleBits({0x7FC00000, 0x7F800000, 0xFF800000, 0x7FC00000, 0x3F000000})); }},
      {"recording of huge samples",
       [huge](PluginHost& h) { loadPadOne(h, floatBytes(std::vector<float>(48000, huge))); }},
      {"recording of random bytes", [](PluginHost& h) { loadPadOne(h, randomBytes(4 * 48000)); }},
      {"every stored parameter nan",
       [](PluginHost& h) { ASSERT_TRUE(h.loadState(stateStream({}, -1, everyParameter("nan")))); }},
      {"every stored parameter -inf",
       [](PluginHost& h) { ASSERT_TRUE(h.loadState(stateStream({}, -1, everyParameter("-inf")))); }},
      {"every stored parameter 1e30",
       [](PluginHost& h) { ASSERT_TRUE(h.loadState(stateStream({}, -1, everyParameter("1e30")))); }},
      {"every stored parameter -1e30",
       [](PluginHost& h) { ASSERT_TRUE(h.loadState(stateStream({}, -1, everyParameter("-1e30")))); }},
      {"every parameter automated to nan",
       [](PluginHost& h) {
         for (int i = 0; i < h.parameterCount(); ++i) h.setValue(i, std::nan(""));
       }},
  };
  for (const Poison& poison : poisons) {
    SCOPED_TRACE(poison.what);
    auto host = open(GetParam());
    render(*host, BLOCK);
    poison.feed(*host);
    float peak = 0.0f;
    EXPECT_TRUE(playsFinite(*host, 48, peak));

    // A clean project afterwards: the default kit sounds as it should.
    ASSERT_TRUE(host->loadState(stateStream({{"pad1", ""}}, 0)));
    EXPECT_TRUE(playsFinite(*host, 48, peak));
    EXPECT_GT(peak, 0.05f);
  }
}

// The engine mends itself: non-finite values written straight into its memory
// (past every check of the plug-in) poison voices, effects and reverb for a
// moment; once the values are clean again the output is finite and sounds.
TEST_P(EachFormat, TheEngineHealsFromANonFiniteState) {
  auto host = open(GetParam(), Build::PROBE);
  host->setValue(HOST_SIDE + P_rvLevel, 1.0);
  float peak = 0.0f;
  ASSERT_TRUE(playsFinite(*host, 8, peak));
  for (int i = 0; i < static_cast<int>(PARAM_COUNT); ++i) pokeEngineParameter(*host, i, std::nanf(""));
  playsFinite(*host, 16, peak);  // whatever it sounds like now

  host->setValue(HOST_SIDE + P_volume, 0.7);  // a change: every value reaches the engine again
  render(*host, BLOCK);
  render(*host, BLOCK);
  EXPECT_TRUE(playsFinite(*host, 96, peak));
  EXPECT_GT(peak, 0.05f);
}

// Hostile bytes for a pad: the framework would take 0xFF for a separator in the
// saved project; a value that is not ASCII is not taken at all.
TEST_P(EachFormat, APadValueOutsideASCIIIsIgnoredAndTheProjectReloads) {
  const std::string good = padValue(floatBytes(std::vector<float>(48000, 0.3f)));
  const std::vector<std::string> hostile = {
      "\xFF",
      "s1|\xFF|" + base64(floatBytes({0.5f, 0.5f})),
      "s1|a2ljaw==|" + base64(floatBytes({0.5f, 0.5f})) + "\xFF\xFF",
      "s\x80|a2ljaw==|AAAAPw==",
      "s1|a2ljaw==|AAAAPw==\xC3\xA9",
  };
  for (const std::string& value : hostile) {
    SCOPED_TRACE(base64(std::vector<uint8_t>(value.begin(), value.end())));
    auto host = open(GetParam());
    host->setValue(HOST_SIDE + 7, 0.125);
    ASSERT_TRUE(host->loadState(stateStream({{"pad3", good}})));
    render(*host, BLOCK);
    ASSERT_TRUE(host->loadState(stateStream({{"pad2", value}})));
    render(*host, BLOCK);
    const std::vector<uint8_t> saved = host->saveState();
    std::string kept;
    EXPECT_TRUE(stateValue(saved, "pad2", kept));
    EXPECT_EQ(kept, "");
    EXPECT_TRUE(stateValue(saved, "pad3", kept));
    EXPECT_EQ(kept, good);

    auto reopened = open(GetParam(), Build::PROBE);
    ASSERT_TRUE(reopened->loadState(saved));
    render(*reopened, BLOCK);
    EXPECT_EQ(padFrames(*reopened, 2), 48000.0f);
    EXPECT_EQ(padFrames(*reopened, 1), 0.0f);
    EXPECT_EQ(reopened->value(HOST_SIDE + 7), 0.125);
    EXPECT_EQ(reopened->saveState(), saved);
  }
}

long minorFaultsOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// The engine's memory is committed when the instance is made: eight full
// recordings copied in on the audio thread touch no new page.
TEST_P(EachFormat, FullRecordingsReachTheEngineWithoutPageFaults) {
  auto host = open(GetParam());
  for (int b = 0; b < 8; ++b) render(*host, BLOCK);
  States pads;
  for (int pad = 1; pad <= 8; ++pad)
    pads.push_back({"pad" + std::to_string(pad), padValue(floatBytes(std::vector<float>(144000, 0.01f * pad)))});
  ASSERT_TRUE(host->loadState(stateStream(pads)));
  const long before = minorFaultsOfThisThread();
  render(*host, BLOCK);
  const long faults = minorFaultsOfThisThread() - before;
  EXPECT_LT(faults, 100) << "eight recordings are about 1100 pages";
}

}  // namespace
}  // namespace kelo::hosts
