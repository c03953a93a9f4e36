// A rendering scenario: a short script of engine calls (parameter changes,
// notes, tempo, controllers, pad samples, renders in given piece sizes) that
// every build of the engine must turn into the same bits. render_wasm.mjs
// reads the same script for the WebAssembly module; keep the two in step.
//
// Script lines ("#" starts a comment, blank lines are skipped):
//   rate HZ                  sample rate for init (first command only; default 48000)
//   set KEY VALUE            engine parameter by key, engine value; a VALUE of
//                            @KEY2 is KEY2's index + 1 (a modulation target)
//   note NOTE VELOCITY       noteOn
//   off NOTE                 noteOff
//   tempo BPM                setTempo
//   modwheel VALUE           setModWheel
//   aftertouch VALUE         setAftertouch
//   sample PAD FRAMES SEED   generated recording into pad 1 … 8 (see fillPadSample)
//   render FRAMES PIECE      FRAMES frames in render calls of PIECE (1 … 128) frames
//   pattern BARS VARIATION   generatePattern; its count and hits join the output as
//                            a left/right pair per two values (a final odd value
//                            paired with 0)
// Every run starts with init(rate, 0) and the 226 parameter defaults. Numbers
// are read as doubles and then rounded to float, as JavaScript does.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace kelo::fidelity {

struct Command {
  enum Kind { SET, NOTE_ON, NOTE_OFF, TEMPO, MOD_WHEEL, AFTERTOUCH, SAMPLE, RENDER, PATTERN };
  Kind kind;
  int index = 0;       // parameter index, note, or pad 0 … 7
  float value = 0.0f;  // parameter value, velocity, tempo, controller value
  int frames = 0;      // render or sample length, pattern bars
  int piece = 0;       // render piece size
  uint32_t seed = 0;   // sample generator seed
};

struct Scenario {
  float rate = 48000.0f;
  std::vector<Command> commands;
  int64_t totalFrames() const;
};

// Parses a script; on a bad line returns false with "line N: what" in error.
bool parseScenario(std::istream& input, Scenario& scenario, std::string& error);
bool loadScenario(const std::string& path, Scenario& scenario, std::string& error);

// The engine calls a scenario makes, implemented once per build under test.
class ScenarioEngine {
 public:
  virtual ~ScenarioEngine() = default;
  virtual void init(float rate) = 0;
  virtual void setParam(int index, float value) = 0;
  virtual void noteOn(int note, float velocity) = 0;
  virtual void noteOff(int note) = 0;
  virtual void setTempo(float bpm) = 0;
  virtual void setModWheel(float value) = 0;
  virtual void setAftertouch(float value) = 0;
  virtual float* padBlock(int pad) = 0;  // 144001 floats, or nullptr
  // Renders frames (≤ 128) into left and right; false when the engine failed.
  virtual bool render(int frames, float* left, float* right) = 0;
  // The pattern buffer after generatePattern(bars, variation): the count and
  // 3 values per hit; false when the engine failed.
  virtual bool pattern(int bars, int variation, std::vector<float>& values) = 0;
};

// Writes a decaying noise burst of frames samples (at most 144000) into a pad
// block: element 0 the frame count, then the samples. Integer arithmetic and
// exact scaling only, so JavaScript computes the same floats.
void fillPadSample(float* block, int frames, uint32_t seed);

// Runs the scenario from init on; the output is interleaved left/right float32.
// Returns false when the engine failed or a pad block was missing.
bool runScenario(const Scenario& scenario, ScenarioEngine& engine, std::vector<float>& output);

}  // namespace kelo::fidelity
