// The native build of the engine behind the same methods as the sandboxed
// EngineInstance (app/sandbox/engine_instance.h), so benchmarks and the fidelity
// driver drive either build with one piece of code. The native engine keeps its
// state in globals: at most one NativeEngine per process. It never faults.
#pragma once

#include <cstring>

#include "denormal_flush.h"
#include "entry_points.h"

namespace kelo {

class NativeEngine {
 public:
  explicit NativeEngine(float sampleRate, bool flushDenormals = true) : flushDenormals(flushDenormals) {
    kelo::init(sampleRate, 0);
  }
  NativeEngine(const NativeEngine&) = delete;
  NativeEngine& operator=(const NativeEngine&) = delete;

  bool faulted() const { return false; }
  const char* faultReason() const { return ""; }
  void init(float sampleRate) { kelo::init(sampleRate, 0); }

  float* params() { return paramsPtr(); }
  void setParam(int index, float value) {
    if (index >= 0 && index < paramCount()) paramsPtr()[index] = value;
  }
  float param(int index) const { return index >= 0 && index < paramCount() ? paramsPtr()[index] : 0.0f; }

  void setTempo(float bpm) { kelo::setTempo(bpm); }
  void setBend(float value) { kelo::setBend(value); }
  void setModWheel(float value) { kelo::setModWheel(value); }
  void setAftertouch(float value) { kelo::setAftertouch(value); }
  void noteOn(int note, float velocity) { kelo::noteOn(note, velocity); }
  void noteOff(int note) { kelo::noteOff(note); }
  void allOff() { kelo::allOff(); }
  int activeVoices() { return kelo::activeVoices(); }

  void setPlayOnce(int bars) { kelo::setPlayOnce(bars); }
  bool rhythmRunning() { return kelo::rhythmRunning() != 0; }
  void rhythmFollow(int variation, float songBeats, bool playing, int frames) {
    kelo::rhythmFollow(variation, songBeats, playing ? 1 : 0, frames);
  }
  void rhythmStopFollow() { kelo::rhythmStopFollow(); }

  int generatePattern(int bars, int variation) { return kelo::generatePattern(bars, variation); }
  const float* pattern() { return patternPtr(); }
  int steps() { return kelo::steps(); }
  float stepBeats() { return kelo::stepBeats(); }

  // Renders frames into left/right in pieces of at most 128 (the engine's buffers).
  bool render(int frames, float* left, float* right) {
    DenormalFlush flush(flushDenormals);
    for (int done = 0; done < frames;) {
      const int piece = frames - done < 128 ? frames - done : 128;
      kelo::render(0, piece);
      std::memcpy(left + done, leftPtr(), piece * sizeof(float));
      std::memcpy(right + done, rightPtr(), piece * sizeof(float));
      done += piece;
    }
    return true;
  }

  float* padBlock(int pad) { return pad >= 0 && pad < 8 ? dataPtr(pad) : nullptr; }
  int padLength(int pad) const { return pad >= 0 && pad < 8 ? dataLength(pad) : 0; }

 private:
  bool flushDenormals;
};

}  // namespace kelo
