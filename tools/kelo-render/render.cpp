#include "render.h"

#include <algorithm>
#include <cmath>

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
  for (int i = 0; i < kelo::PARAM_COUNT; ++i) engine.setParam(i, kelo::PARAM_DEFAULTS[i]);
  for (const ParamSetting& setting : options.settings)
    engine.setParam(setting.index, setting.value);
  engine.setTempo(static_cast<float>(options.tempo));
  for (size_t i = 0; i < options.padSamples.size(); ++i) {
    int pad = options.padSamples[i].pad;
    float* block = engine.padBlock(pad);
    if (block) fillPadBlock(block, engine.padLength(pad), padSamples[i]);
  }
}

bool renderNotes(EngineInstance& engine, const RenderOptions& options, WavWriter& writer,
                 RenderStats& stats) {
  const int64_t total = std::llround(options.seconds * options.rate);
  const std::vector<ScheduledNote> notes = schedule(options);
  size_t next = 0;
  float left[MAX_BLOCK];
  float right[MAX_BLOCK];
  for (int64_t frame = 0; frame < total;) {
    while (next < notes.size() && notes[next].frame <= frame) {
      engine.noteOn(notes[next].note, notes[next].velocity);
      ++next;
    }
    int64_t end = std::min(total, (frame / options.block + 1) * options.block);
    if (next < notes.size()) end = std::min(end, notes[next].frame);
    int frames = static_cast<int>(end - frame);
    if (!engine.render(frames, left, right)) return false;
    measure(left, right, frames, frame, stats);
    if (!writer.write(left, right, frames)) return false;
    frame = end;
  }
  stats.frames = total;
  stats.activeVoices = engine.activeVoices();
  return !engine.faulted();
}

}  // namespace kelo::render
