// The engine of the probe build of the plug-in (a test build, never installed):
// the real sandboxed engine, with the module's test-only faulty exports linked
// in, logging every call the plug-in makes so that tests see exactly what
// run() asked of it, and faulting on request inside the next engine call.
#pragma once

#include <cstdio>
#include <string>

#include "engine_instance.h"

namespace kelo {

namespace probe {
void log(const std::string& line);
bool takeFaultRequest();
void faultingCall(void* module, void* context);  // an access far outside the module's memory
void created(EngineInstance* engine);
void destroyed(EngineInstance* engine);
}  // namespace probe

class ProbeEngine : public EngineInstance {
 public:
  explicit ProbeEngine(float sampleRate, bool flushDenormals = true) : EngineInstance(sampleRate, flushDenormals) {
    probe::created(this);
  }
  ~ProbeEngine() { probe::destroyed(this); }

  void setTempo(float bpm) {
    probe::log("setTempo " + number(bpm));
    EngineInstance::setTempo(bpm);
  }
  void noteOn(int note, float velocity) {
    faultIfAsked();
    probe::log("noteOn " + std::to_string(note) + " " + number(velocity));
    EngineInstance::noteOn(note, velocity);
  }
  void noteOff(int note) {
    probe::log("noteOff " + std::to_string(note));
    EngineInstance::noteOff(note);
  }
  void allOff() {
    probe::log("allOff");
    EngineInstance::allOff();
  }
  void setModWheel(float value) {
    probe::log("setModWheel " + number(value));
    EngineInstance::setModWheel(value);
  }
  void setAftertouch(float value) {
    probe::log("setAftertouch " + number(value));
    EngineInstance::setAftertouch(value);
  }
  void setBend(float value) {
    probe::log("setBend " + number(value));
    EngineInstance::setBend(value);
  }
  void setPlayOnce(int bars) {
    probe::log("setPlayOnce " + std::to_string(bars));
    EngineInstance::setPlayOnce(bars);
  }
  void rhythmFollow(int variation, float songBeats, bool playing, int frames) {
    probe::log("rhythmFollow " + std::to_string(variation) + " " + number(songBeats) + " " +
               std::to_string(playing ? 1 : 0) + " " + std::to_string(frames));
    EngineInstance::rhythmFollow(variation, songBeats, playing, frames);
  }
  void rhythmStopFollow() {
    probe::log("rhythmStopFollow");
    EngineInstance::rhythmStopFollow();
  }
  int generatePattern(int bars, int variation) {
    probe::log("generatePattern " + std::to_string(bars) + " " + std::to_string(variation));
    return EngineInstance::generatePattern(bars, variation);
  }
  bool render(int frames, float* left, float* right) {
    faultIfAsked();
    probe::log("render " + std::to_string(frames));
    return EngineInstance::render(frames, left, right);
  }

 private:
  static std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
  }
  void faultIfAsked() {
    if (probe::takeFaultRequest()) guardedCall(probe::faultingCall, nullptr);
  }
};

using Engine = ProbeEngine;

}  // namespace kelo
