// Renders every drum model, the sample model and the default kit with kelo-render
// into the demo folder (with spectrograms) and checks that each sound is there,
// stays finite and inside the engine's limit, and ends by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "wav_reader.h"

namespace kelo::render::testing {
namespace {

constexpr float HARD_LIMIT = 2.0f;   // the engine clamps its output to ±2
constexpr float AUDIBLE = 0.01f;     // a hit at velocity 1 peaks well above this
constexpr float TAIL_SHARE = 1e-3f;  // the last quarter second stays 60 dB below the peak

std::string demoFile(const std::string& name) {
  std::filesystem::create_directories(KELO_DEMO_DIR);
  return std::string(KELO_DEMO_DIR) + "/" + name;
}

float peakOf(const WavData& wav, size_t fromFrame, size_t toFrame) {
  float peak = 0;
  for (size_t i = fromFrame * wav.channels; i < toFrame * wav.channels; ++i) {
    peak = std::max(peak, std::fabs(wav.samples[i]));
  }
  return peak;
}

struct Rendered {
  WavData wav;
  std::string report;
};

// Renders into the demo folder, writes the spectrogram beside the WAV and checks
// what every render must satisfy.
Rendered renderDemo(const std::string& name, std::vector<std::string> args) {
  std::string wavPath = demoFile(name + ".wav");
  args.insert(args.end(), {"--report", "--out", wavPath});
  ToolResult result = runRender(args);
  Rendered rendered{{}, result.out};
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readWav(wavPath, rendered.wav), "");

  EXPECT_EQ(reportValue(result.out, "finite"), 1) << name << " has NaN or infinite samples";
  float peak = peakOf(rendered.wav, 0, rendered.wav.frames());
  EXPECT_GT(peak, AUDIBLE) << name << " is silent";
  EXPECT_LT(peak, HARD_LIMIT) << name << " reaches the hard limit";
  EXPECT_EQ(reportValue(result.out, "active_voices"), 0) << name << " never frees its voice";
  size_t frames = rendered.wav.frames();  // every demo lasts at least a second at 48 kHz
  EXPECT_LT(peakOf(rendered.wav, frames - 12000, frames), TAIL_SHARE * peak)
      << name << " does not die away";

  std::string png = demoFile(name + ".png");
  std::string command =
      "sox '" + wavPath + "' -n spectrogram -t 'Kelo " + name + "' -o '" + png + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  return rendered;
}

struct Model {
  int number;
  const char* name;
};

const Model SYNTHESIZED_MODELS[] = {
    {0, "kick"},    {1, "snare"}, {2, "tom"},     {3, "conga"},  {4, "bongo"}, {5, "tabla"},
    {6, "djembe"},  {7, "wood"},  {8, "cowbell"}, {9, "bell"},   {10, "hat"},  {11, "cymbal"},
    {12, "shaker"}, {13, "clap"}, {14, "rim"},    {15, "taiko"}, {16, "udu"},  {17, "triangle"}};

void PrintTo(const Model& model, std::ostream* os) { *os << model.name; }

class DrumModel : public ::testing::TestWithParam<Model> {};

// Pad 1 at its defaults with only the model changed, one full-velocity hit.
TEST_P(DrumModel, SoundsAndEndsOnItsOwn) {
  const Model& model = GetParam();
  char name[64];
  std::snprintf(name, sizeof name, "model-%02d-%s", model.number, model.name);
  renderDemo(name, {"--set", "k1Model=" + std::to_string(model.number), "--note", "0:36:1",
                    "--seconds", "3"});
}

INSTANTIATE_TEST_SUITE_P(Sound, DrumModel, ::testing::ValuesIn(SYNTHESIZED_MODELS),
                         [](const auto& info) { return std::string(info.param.name); });

// Half a second of a decaying tone with a noise burst, as a recording would bring.
std::vector<float> burst(int channels) {
  std::minstd_rand random(7);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  std::vector<float> samples;
  for (int i = 0; i < 24000; ++i) {
    float t = i / 48000.0f;
    float tone = 0.6f * std::sin(2.0f * 3.14159265f * 330.0f * t) * std::exp(-6.0f * t);
    float hiss = 0.3f * noise(random) * std::exp(-40.0f * t);
    samples.push_back(tone + hiss);
    if (channels == 2) samples.push_back(tone - hiss);
  }
  return samples;
}

// The sample model plays what --pad-sample loaded onto the pad, from either
// format, and is silent on a pad without a recording.
TEST(Sound, SampleModelPlaysTheLoadedRecording) {
  struct Source {
    const char* name;
    int formatTag, channels;
  };
  for (const Source& source : {Source{"pcm16-stereo", 1, 2}, Source{"float-mono", 3, 1}}) {
    SCOPED_TRACE(source.name);
    std::string samplePath = demoFile(std::string("burst-") + source.name + "-source.wav");
    writeTestWav(samplePath, source.formatTag, source.channels, 48000, burst(source.channels));
    Rendered rendered = renderDemo(std::string("model-18-sample-") + source.name,
                                   {"--set", "k1Model=18", "--set", "k1Decay=4", "--pad-sample",
                                    "1:" + samplePath, "--note", "0:36:1", "--seconds", "3"});
    // Decay 4 lets the whole 0.5 s recording play: its second quarter second is there too.
    const WavData& wav = rendered.wav;
    EXPECT_GT(peakOf(wav, 0, 12000), AUDIBLE);
    EXPECT_GT(peakOf(wav, 12000, 24000), 0.1f * peakOf(wav, 0, 12000)) << "cut short";
  }
  ScratchDir dir;
  ToolResult empty = runRender({"--set", "k1Model=18", "--note", "0:36:1", "--seconds", "1",
                                "--report", "--out", dir.file("empty.wav")});
  ASSERT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(reportValue(empty.out, "peak"), 0) << "no recording loaded, yet it sounds";
  EXPECT_EQ(reportValue(empty.out, "active_voices"), 0);
}

// The eight pads of the default kit, one after another across a bar at 120 bpm.
TEST(Sound, DefaultKitPlaysEveryPad) {
  const int notes[] = {36, 38, 42, 46, 39, 37, 45, 49};
  std::vector<std::string> args = {"--seconds", "4"};
  for (int i = 0; i < 8; ++i) {
    args.insert(args.end(),
                {"--note", std::to_string(0.25 * i) + ":" + std::to_string(notes[i]) + ":0.9"});
  }
  Rendered rendered = renderDemo("default-kit", args);
  // Each pad makes itself heard at its note: the 50 ms after it are audible and
  // clearly louder than the 50 ms before, where the earlier pads ring out.
  const WavData& wav = rendered.wav;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("note " + std::to_string(notes[i]));
    size_t start = 12000 * i;
    float after = peakOf(wav, start, start + 2400);
    EXPECT_GT(after, AUDIBLE);
    if (i > 0) EXPECT_GT(after, 3 * peakOf(wav, start - 2400, start));
  }
}

}  // namespace
}  // namespace kelo::render::testing
