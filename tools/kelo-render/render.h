// The render loop of kelo-render: drives one engine instance through the notes
// and streams its output to a WAV writer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine_instance.h"
#include "options.h"
#include "wav_writer.h"

namespace kelo::render {

struct RenderStats {
  int64_t frames = 0;
  float peak = 0;               // largest magnitude on either side
  bool finite = true;           // no NaN or infinity anywhere
  int64_t lastSoundFrame = -1;  // last frame with a non-zero sample; -1 if all silent
  int activeVoices = 0;         // voices still sounding after the last frame
};

// Writes the parameter defaults (or the factory program), then the settings in
// order, the tempo and the pad samples (one mono vector per entry of
// options.padSamples).
void prepareEngine(EngineInstance& engine, const RenderOptions& options,
                   const std::vector<std::vector<float>>& padSamples);

// Frames of the whole render: options.seconds, or with --rhythm the rhythm's bars
// (at the engine's current step length and the tempo) plus options.seconds.
int64_t totalFrames(EngineInstance& engine, const RenderOptions& options);

// Renders totalFrames of audio: each note starts at its frame; with --rhythm the
// rhythm key 120 + variation goes down at frame 0 and the rhythm stops after its
// bars; with --follow the simulated transport is passed to the engine before
// every call. Engine calls are cut at note frames and at multiples of
// options.block. False when the engine faulted or the writer failed.
bool renderNotes(EngineInstance& engine, const RenderOptions& options, WavWriter& writer,
                 RenderStats& stats);

}  // namespace kelo::render
