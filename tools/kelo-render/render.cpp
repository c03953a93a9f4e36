/*
 * Sets up an engine from the options and renders it in short calls, measuring each stretch and
 * passing it to the writer. prepareEngine has to run first, because the rhythm's length is
 * computed from the engine's steps as they then stand. renderNotes merges notes, rhythm key and
 * rhythm stop into one list sorted by frame and cuts its calls so that each event falls on the
 * first frame of a call.
 */
#include "render.h"

#include <algorithm>
#include <cmath>

#include "kelo_factory_programs.h"
#include "kelo_params_table.h"
#include "pad_sample.h"

namespace kelo::render {
namespace {

struct ScheduledNote {
  int64_t frame;
  int note;
  float velocity;
};

std::vector<ScheduledNote> schedule(const RenderOptions& options) {
  std::vector<ScheduledNote> notes;
  for (const NoteEvent& n : options.notes) {
    notes.push_back({std::llround(n.seconds * options.rate), n.note, n.velocity});
  }
  // Notes on the same frame keep their command-line order.
  std::stable_sort(notes.begin(), notes.end(), [](const ScheduledNote& a, const ScheduledNote& b) {
    return a.frame < b.frame;
  });
  return notes;
}

// Called once per stretch, so stats accumulates, and start turns i into a frame of the whole
// render. A NaN or infinity clears finite and is skipped, which keeps peak a usable number.
void measure(const float* left, const float* right, int frames, int64_t start, RenderStats& stats) {
  for (int i = 0; i < frames; ++i) {
    for (float x : {left[i], right[i]}) {
      if (!std::isfinite(x)) {
        stats.finite = false;
        continue;
      }
      stats.peak = std::max(stats.peak, std::fabs(x));
      if (x != 0.0f) stats.lastSoundFrame = start + i;
    }
  }
}

}  // namespace

void prepareEngine(EngineInstance& engine, const RenderOptions& options,
                   const std::vector<std::vector<float>>& padSamples) {
  static_assert(sizeof kelo::FACTORY_PROGRAM_VALUES[0] / sizeof(float) == kelo::PARAM_COUNT);
  const float* start =
      options.program >= 0 ? kelo::FACTORY_PROGRAM_VALUES[options.program] : kelo::PARAM_DEFAULTS;
  for (int i = 0; i < kelo::PARAM_COUNT; ++i) engine.setParam(i, start[i]);
  for (const ParamSetting& setting : options.settings)
    engine.setParam(setting.index, setting.value);
  engine.setTempo(static_cast<float>(options.tempo));
  for (size_t i = 0; i < options.padSamples.size(); ++i) {
    int pad = options.padSamples[i].pad;
    float* block = engine.padBlock(pad);
    if (block) fillPadBlock(block, engine.padLength(pad), padSamples[i]);
  }
}

int64_t rhythmFrames(EngineInstance& engine, const RenderOptions& options) {
  // With 16 steps of 0.25 beats, 2 bars are 8 beats; at 120 BPM that is 4 s, or 192000 frames at
  // 48000 Hz.
  double beats = static_cast<double>(options.rhythmBars) * engine.steps() * engine.stepBeats();
  return std::llround(beats * 60.0 / options.tempo * options.rate);
}

int64_t totalFrames(EngineInstance& engine, const RenderOptions& options) {
  int64_t tail = std::llround(options.seconds * options.rate);
  return options.rhythmBars > 0 ? rhythmFrames(engine, options) + tail : tail;
}

bool renderNotes(EngineInstance& engine, const RenderOptions& options, WavWriter& writer,
                 RenderStats& stats) {
  const int64_t total = totalFrames(engine, options);
  std::vector<ScheduledNote> notes = schedule(options);
  const int rhythmKey = RHYTHM_KEY + options.variation;
  if (options.playOnce > 0) engine.setPlayOnce(options.playOnce);
  if (options.rhythmBars > 0) {
    // The key goes down before any note of frame 0 and the rhythm stops where its
    // last bar ends, as a held key released there would.
    notes.insert(notes.begin(), {0, rhythmKey, 1.0f});
    // With a tail of 0 seconds this equals total, and the loop ends before the stop entry is
    // reached.
    int64_t stop = rhythmFrames(engine, options);
    auto at = std::upper_bound(notes.begin(), notes.end(), stop,
                               [](int64_t frame, const ScheduledNote& n) { return frame < n.frame; });
    notes.insert(at, {stop, -1, 0.0f});
  }
  double songBeats = options.follow.startBeats;
  const double loopBeats = 4.0 * options.follow.loopBars;
  size_t next = 0;
  float left[MAX_BLOCK];
  float right[MAX_BLOCK];
  for (int64_t frame = 0; frame < total;) {
    while (next < notes.size() && notes[next].frame <= frame) {
      if (notes[next].note < 0) {
        engine.allOff();
      } else {
        engine.noteOn(notes[next].note, notes[next].velocity);
      }
      ++next;
    }
    // Runs to the next multiple of block: from frame 300 with 128 that is 384. A note at 310
    // shortens the call to 10 frames, and the next one returns to the grid at 384. Entries due by
    // now are already consumed, so end stays above frame and the loop advances.
    int64_t end = std::min(total, (frame / options.block + 1) * options.block);
    if (next < notes.size()) end = std::min(end, notes[next].frame);
    int frames = static_cast<int>(end - frame);
    if (options.follow.on) {
      engine.rhythmFollow(options.variation, static_cast<float>(songBeats), true, frames);
      // The engine got the position of the call's first frame; this moves it on for the next call.
      // Wrapping subtracts the loop length instead of resetting to the start, so the overshoot
      // past the loop end is kept.
      songBeats += frames * options.tempo / (60.0 * options.rate);
      if (loopBeats > 0 && songBeats >= options.follow.startBeats + loopBeats) songBeats -= loopBeats;
    }
    if (!engine.render(frames, left, right)) return false;
    measure(left, right, frames, frame, stats);
    if (!writer.write(left, right, frames)) return false;
    frame = end;
  }
  // Reached only when every call succeeded; after an early return these two fields keep their
  // defaults.
  stats.frames = total;
  stats.activeVoices = engine.activeVoices();
  return !engine.faulted();
}

}  // namespace kelo::render
