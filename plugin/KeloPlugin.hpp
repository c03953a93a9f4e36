// KeloPlugin: the plug-in object the framework creates per instance. It owns one
// sandboxed engine and drives it from the process callback; its parameters,
// programs and states are in KeloParameters.cpp, KeloPrograms.cpp and
// KeloStates.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DistrhoPlugin.hpp"
#include <plugin_engine.h>  // <>: a test build puts its own first

namespace kelo {
class PatternQueue;
}

START_NAMESPACE_DISTRHO

class KeloPlugin : public Plugin {
 public:
  // Host parameter index space: the host-side parameters, then 5 + i is engine parameter i.
  enum HostSideParameter : uint32_t {
    kRhythm = 0,
    kRhythmVariation,
    kPatternBars,
    kWriteMidiPattern,
    kRhythmRunning,
    kHostSideCount
  };
  static_assert(kHostSideCount == kelo::HOST_SIDE_COUNT, "the host-side parameters as the parameter source has them");
  static_assert(kelo::Engine::PARAM_COUNT == kelo::PARAM_COUNT, "the engine has the parameter source's parameters");
  static constexpr uint32_t kEngineParameterCount = kelo::PARAM_COUNT;
  static constexpr uint32_t kParameterCount = kHostSideCount + kEngineParameterCount;
  static constexpr uint32_t kStateCount = 10;
  static constexpr uint32_t kPadCount = kelo::Engine::PAD_COUNT;
  static constexpr uint32_t kNoteRingSize = 64;

  KeloPlugin();
  ~KeloPlugin() override;

 protected:
  // Metadata
  const char* getName() const override { return "Kelo"; }
  const char* getLabel() const override { return "Kelo"; }
  const char* getDescription() const override { return "Percussion synth with a rhythm engine, from Dunmere"; }
  const char* getMaker() const override { return "Dunmere"; }
  const char* getHomePage() const override { return KELO_SITE; }
  const char* getLicense() const override { return "Proprietary"; }
  uint32_t getVersion() const override { return d_version(0, 6, 3); }
  int64_t getUniqueId() const override { return d_cconst('K', 'e', 'l', 'o'); }

  // Parameters (KeloParameters.cpp)
  void initParameter(uint32_t index, Parameter& parameter) override;
  float getParameterValue(uint32_t index) const override;
  void setParameterValue(uint32_t index, float value) override;

  // Programs (KeloPrograms.cpp)
  void initProgramName(uint32_t index, String& programName) override;
  void loadProgram(uint32_t index) override;

  // States (KeloStates.cpp)
  void initState(uint32_t index, State& state) override;
  String getState(const char* key) const override;
  void setState(const char* key, const char* value) override;

  // Process (KeloPlugin.cpp)
  void activate() override;
  void run(const float** inputs, float** outputs, uint32_t frames, const MidiEvent* midiEvents,
           uint32_t midiEventCount) override;
  void sampleRateChanged(double newSampleRate) override;

 private:
  struct Note {
    int32_t note;
    float velocity;
  };

  void applyMidiEvent(const MidiEvent& event);
  void setEngineValue(uint32_t engineIndex, float value);
  void applyEngineValues();
  void copyPadRecordings();
  void playEditorNotes();
  void requestPatternFile(double tempo);
  bool silenceOnFault(float** outputs, uint32_t frames);

  std::unique_ptr<kelo::Engine> engine;
  std::atomic<float> hostValues[kParameterCount];  // index 4 is never stored
  // Engine values set from any thread, copied into the engine's memory by run()
  // at the start of a block: the engine's memory is only touched on the audio thread.
  std::atomic<float> engineValues[kEngineParameterCount];
  std::atomic<bool> engineValuesChanged{false};
  bool engineFaulted = false;
  bool lastPlaying = false;
  std::atomic<double> framesSinceActivate{0.0};
  std::atomic<bool> writeRequest{false};  // stays set while every queue slot is taken
  kelo::PatternQueue* patternQueue;        // null when no writer thread could start
  std::atomic<bool> runningOut{false};
  std::atomic<int32_t> onceRequested{0};
  int32_t onceApplied = 0;
  Note noteRing[kNoteRingSize] = {};
  std::atomic<uint32_t> noteWrite{0};
  std::atomic<uint32_t> noteRead{0};

  std::mutex padLock;  // padBuffers, padDirty
  std::vector<float> padBuffers[kPadCount];
  bool padDirty[kPadCount] = {};
  std::atomic<bool> anyPadDirty{false};

  // The last value set for each pad key, as getState answers it. getState runs on
  // a host thread while setState may run on another.
  mutable std::mutex padValuesLock;
  std::string padValues[kPadCount];

  DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeloPlugin)
};

END_NAMESPACE_DISTRHO
