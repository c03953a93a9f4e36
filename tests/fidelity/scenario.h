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

#include <algorithm>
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

// Writes a decaying noise burst of frames samples (at most 144000) into a pad
// block: element 0 the frame count, then the samples. Integer arithmetic and
// exact scaling only, so JavaScript computes the same floats.
void fillPadSample(float* block, int frames, uint32_t seed);

// The 226 parameter defaults, indexed as the engine's parameters.
const float* parameterDefaults();
int parameterCount();

// Runs the scenario from init on with either build of the engine (the sandboxed
// EngineInstance or the NativeEngine: both have these methods); the output is
// interleaved left/right float32. Returns false when the engine failed or a pad
// block was missing.
template <class Engine>
bool runScenario(const Scenario& scenario, Engine& engine, std::vector<float>& output) {
  constexpr int BLOCK_FRAMES = 128;
  output.clear();
  output.reserve(static_cast<size_t>(scenario.totalFrames()) * 2);
  engine.init(scenario.rate);
  for (int index = 0; index < parameterCount(); ++index) engine.setParam(index, parameterDefaults()[index]);
  float left[BLOCK_FRAMES];
  float right[BLOCK_FRAMES];
  for (const Command& command : scenario.commands) {
    switch (command.kind) {
      case Command::SET:
        engine.setParam(command.index, command.value);
        break;
      case Command::NOTE_ON:
        engine.noteOn(command.index, command.value);
        break;
      case Command::NOTE_OFF:
        engine.noteOff(command.index);
        break;
      case Command::TEMPO:
        engine.setTempo(command.value);
        break;
      case Command::MOD_WHEEL:
        engine.setModWheel(command.value);
        break;
      case Command::AFTERTOUCH:
        engine.setAftertouch(command.value);
        break;
      case Command::SAMPLE: {
        float* block = engine.padBlock(command.index);
        if (block == nullptr) return false;
        fillPadSample(block, command.frames, command.seed);
        break;
      }
      case Command::RENDER:
        for (int done = 0; done < command.frames;) {
          const int piece = std::min(command.piece, command.frames - done);
          if (!engine.render(piece, left, right)) return false;
          for (int i = 0; i < piece; ++i) {
            output.push_back(left[i]);
            output.push_back(right[i]);
          }
          done += piece;
        }
        break;
      case Command::PATTERN: {
        // The count, then 3 values per hit; a final odd value is paired with 0.
        const int count = engine.generatePattern(command.frames, command.index);
        const float* buffer = engine.pattern();
        if (buffer == nullptr) return false;
        output.insert(output.end(), buffer, buffer + 1 + 3 * count);
        if ((1 + 3 * count) % 2 == 1) output.push_back(0.0f);
        break;
      }
    }
  }
  return true;
}

}  // namespace kelo::fidelity
