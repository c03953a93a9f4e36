// One sandboxed engine instance: the engine's WebAssembly module translated to C
// by wasm2c and linked into the caller, with its own linear memory. Every call
// runs under a trap guard; the first trap (an access outside the module's memory,
// call depth above 500) marks the instance faulted and from then on it renders
// silence and ignores every call. Pointers the engine returns are checked against
// its memory before they are handed out.
#pragma once

#include <cstdint>
#include <memory>

#include "kelo_constants.h"

namespace kelo {

class EngineInstance {
 public:
  static constexpr int BLOCK_FRAMES = kelo::BLOCK_FRAMES;  // the engine's output buffer size
  static constexpr int PARAM_COUNT = kelo::PARAM_COUNT;    // engine parameters
  static constexpr int PAD_COUNT = kelo::PAD_COUNT;
  static constexpr int PAD_BLOCK_LENGTH = kelo::PAD_BLOCK_LENGTH;  // frame count + samples
  static constexpr int PATTERN_MAX_HITS = kelo::PATTERN_MAX_HITS;
  static constexpr int PATTERN_LENGTH = kelo::PATTERN_LENGTH;  // count, then hits

  // Instantiates the module and calls init(sampleRate, 0). With flushDenormals
  // set, render() runs with FTZ/DAZ on and restores the caller's FP state after.
  // An instance that cannot be created (memory exhausted) starts out faulted.
  explicit EngineInstance(float sampleRate, bool flushDenormals = true);
  ~EngineInstance();
  EngineInstance(const EngineInstance&) = delete;
  EngineInstance& operator=(const EngineInstance&) = delete;

  bool faulted() const;
  // Why the instance faulted ("out-of-bounds access", "call depth exhausted",
  // "pointer outside memory", ...); an empty text while it runs.
  const char* faultReason() const;

  void init(float sampleRate);

  // The 226 engine parameters inside the module's memory; nullptr once faulted.
  float* params();
  void setParam(int index, float value);  // out-of-range index: ignored
  float param(int index) const;           // out-of-range index or faulted: 0

  void setTempo(float bpm);
  void setBend(float value);
  void setModWheel(float value);
  void setAftertouch(float value);
  void noteOn(int note, float velocity);
  void noteOff(int note);
  void allOff();
  int activeVoices();

  // Rhythm player and transport following.
  void setPlayOnce(int bars);
  bool rhythmRunning();  // false when faulted
  void rhythmFollow(int variation, float songBeats, bool playing, int frames);
  void rhythmStopFollow();

  // Pattern rendering: generatePattern returns the number of hits (0 …
  // PATTERN_MAX_HITS; 0 when faulted); pattern() is the buffer they are in
  // (PATTERN_LENGTH floats: the count, then step, slot, velocity per hit),
  // nullptr when faulted.
  int generatePattern(int bars, int variation);
  const float* pattern();
  int steps();        // steps per bar; 0 when faulted
  float stepBeats();  // beats per step; 0 when faulted

  // Renders frames and copies them to left/right; more than 128 frames are
  // rendered in pieces of 128. A faulted instance (or one that faults now)
  // writes zeros. Returns false when faulted.
  bool render(int frames, float* left, float* right);

  // The pad-sample block of pad 0 … 7 inside the module's memory (element 0 is
  // the frame count); nullptr when faulted or the pad is out of range.
  float* padBlock(int pad);
  // The engine's length of that block (dataLength), at most PAD_BLOCK_LENGTH;
  // 0 when faulted or out of range.
  int padLength(int pad) const;

 protected:
  // For tests that drive module exports of their own: runs call(module,
  // context) under the trap guard exactly as every entry point runs, with
  // FTZ/DAZ on when asked. `module` is the wasm2c instance. Returns false
  // when the instance is faulted or faults during the call.
  bool guardedCall(void (*call)(void* module, void* context), void* context,
                   bool flushDenormals = false);
  // [address, address + count floats) of the module's memory as a host
  // pointer. A range outside the memory, or a misaligned one, faults the
  // instance and gives nullptr.
  float* checkedFloats(uint32_t address, uint32_t count);

  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace kelo
