// The pattern file encoder against the shared golden files, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine_fixture.h"
#include "midi_file.h"

namespace kelo {
namespace {

// The directory macro is a string literal joined to the file name at compile time. A missing or
// malformed cases.json makes parse throw, which fails the test.
nlohmann::json goldenCases() {
  std::ifstream in(KELO_MIDI_GOLDEN_DIR "/cases.json");
  return nlohmann::json::parse(in)["cases"];
}

// A golden file that cannot be opened reads as empty and so fails the comparison, since the
// encoder's output at least holds its headers.
std::vector<uint8_t> goldenBytes(const std::string& file) {
  std::ifstream in(std::string(KELO_MIDI_GOLDEN_DIR "/") + file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Flattens the hits into the consecutive triples encodePatternFile reads, which is why callers
// divide the size by 3.
std::vector<float> hitsOf(const nlohmann::json& golden) {
  std::vector<float> hits;
  for (const auto& hit : golden["hits"]) {
    for (const auto& value : hit) hits.push_back(value.get<float>());
  }
  return hits;
}

TEST(MidiFile, EncodesEveryGoldenCaseByteForByte) {
  for (const auto& golden : goldenCases()) {
    std::vector<float> hits = hitsOf(golden);
    std::vector<uint8_t> bytes = encodePatternFile(
        hits.data(), static_cast<int>(hits.size() / 3), golden["stepBeats"].get<float>(),
        golden["steps"], golden["bars"], golden["bpm"], golden["trackName"]);
    EXPECT_EQ(bytes, goldenBytes(golden["file"])) << golden["file"];
  }
}

TEST(MidiFile, GoldenPatternsAreWhatTheEngineRenders) {
  for (const auto& golden : goldenCases()) {
    if (!golden.contains("pattern")) continue;
    // The engine's parameters and pattern buffer are shared between cases, so each case resets
    // them before setting its groove.
    testing::resetEngine();
    params[P_groove] = golden["pattern"]["groove"].get<float>();
    int n = generatePattern(golden["pattern"]["bars"], golden["pattern"]["variation"]);
    std::vector<float> hits = hitsOf(golden);
    // An assertion rather than an expectation: the loop below indexes patternOut by the golden
    // length, so a different count must end the test first.
    ASSERT_EQ(static_cast<size_t>(n) * 3, hits.size()) << golden["file"];
    for (size_t k = 0; k < hits.size(); ++k) EXPECT_EQ(patternOut[1 + k], hits[k]) << k;
    EXPECT_EQ(stepBeats(), golden["stepBeats"].get<float>());
    EXPECT_EQ(steps(), golden["steps"].get<int>());
  }
}

TEST(MidiFile, KnownBytesOfTheHeaderTempoAndEnd) {
  // House, 4 bars of sixteenths at 120 bpm: E = 7680 ticks, 500000 µs per quarter
  std::vector<uint8_t> bytes = encodePatternFile(nullptr, 0, 0.25f, 16, 4, 120.0, "Kelo House");
  // The track length 0x22 is 34 bytes: 14 for the name event, 7 for the tempo, 8 for the metre and
  // 5 for the end. The end's delta of 7680 is 60 * 128, hence 0xBC 0x00.
  const std::vector<uint8_t> expected = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 0x22,
      0x00, 0xFF, 0x03, 10, 'K', 'e', 'l', 'o', ' ', 'H', 'o', 'u', 's', 'e',
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
      0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,
      0xBC, 0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(bytes, expected);
  // 90 bpm: 666667 µs
  bytes = encodePatternFile(nullptr, 0, 0.25f, 16, 1, 90.0, "");
  // With an empty name the tempo value starts at byte 30: 14 of file header, 8 of track header, 4
  // of name event and 4 of tempo prefix.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 30, bytes.begin() + 33),
            (std::vector<uint8_t>{0x0A, 0x2C, 0x2B}));
}

}  // namespace
}  // namespace kelo
