// KeloPlugin's life cycle and its process callback: tempo and transport into the
// engine, the pattern-file request, pad recordings, play-once and editor notes,
// then the block rendered in pieces cut at MIDI events.
#include "KeloPlugin.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host_form.hpp"
#include "kelo_descriptors.h"
#include "kelo_factory_programs.h"
#include "pattern_queue.hpp"
#include "pattern_writer.hpp"

namespace kelo {
// The editor's (editor/dpf/KeloEditor.cpp): readies a helper for the process's first editor.
void prepareEditor();
}  // namespace kelo

START_NAMESPACE_DISTRHO

namespace {

constexpr float MIDI_SCALE = 1.0f / 127.0f;
constexpr int BLOCK_FRAMES = kelo::Engine::BLOCK_FRAMES;

// The song position in quarter-note beats, from the bar/beat/tick block when the
// host gives one, else from the frame position at 120 beats per minute.
double songBeatsOf(const TimePosition& position, double sampleRate) {
  const TimePosition::BarBeatTick& bbt = position.bbt;
  if (!bbt.valid) return static_cast<double>(position.frame) * 2.0 / sampleRate;
  const double ticks = bbt.ticksPerBeat > 0.0 ? bbt.tick / bbt.ticksPerBeat : 0.0;
  const double beatLength = bbt.beatType > 0.0f ? 4.0 / bbt.beatType : 1.0;
  return ((bbt.bar - 1) * static_cast<double>(bbt.beatsPerBar) + (bbt.beat - 1) + ticks) * beatLength;
}

// The label of the groove's current value in its value list ("" when none matches).
const char* grooveLabel(float value) {
  const kelo::ParamDescriptor& d = kelo::PARAM_DESCRIPTORS[kelo::P_groove];
  const int position = kelo::listPosition(d, value);
  return position < 0 ? "" : d.list[position].label;
}

}  // namespace

KeloPlugin::KeloPlugin()
    : Plugin(kParameterCount, kelo::FACTORY_PROGRAM_COUNT, kStateCount),
      engine(new kelo::Engine(static_cast<float>(getSampleRate()))),
      patternQueue(kelo::PatternQueue::create()) {
  // Every engine parameter starts at its default; the host sees its host form.
  for (uint32_t i = 0; i < kEngineParameterCount; ++i) {
    const float value = kelo::PARAM_DEFAULTS[i];
    setEngineValue(i, value);
    hostValues[kHostSideCount + i].store(kelo::hostForm(static_cast<int>(i), value), std::memory_order_relaxed);
  }
  applyEngineValues();
  // "Rhythm" off, variation 0, "Pattern Bars" 4 bars, "Write MIDI Pattern" 0.
  for (uint32_t i = 0; i < kHostSideCount; ++i) hostValues[i].store(kelo::HOST_SIDE_PARAMS[i].defaultValue);
}

KeloPlugin::~KeloPlugin() {
  if (patternQueue != nullptr) patternQueue->release();
}

void KeloPlugin::activate() {
  framesSinceActivate.store(0.0, std::memory_order_relaxed);
  kelo::prepareEditor();
}

void KeloPlugin::sampleRateChanged(double newSampleRate) { engine->init(static_cast<float>(newSampleRate)); }

void KeloPlugin::run(const float**, float** outputs, uint32_t frames, const MidiEvent* midiEvents,
                     uint32_t midiEventCount) {
  // 1. A faulted engine stays silent.
  // 2. Every engine call below runs guarded; a fault makes the block silent.
  if (engineFaulted || engine->faulted()) {
    silenceOnFault(outputs, frames);
    return;
  }

  // Parameter values set since the last block reach the engine now.
  applyEngineValues();

  // 3. Tempo.
  const TimePosition& position = getTimePosition();
  const double tempo =
      position.bbt.valid && position.bbt.beatsPerMinute > 0.0 ? position.bbt.beatsPerMinute : 120.0;
  engine->setTempo(static_cast<float>(tempo));

  // 4. Transport following.
  if (hostValues[kRhythm].load(std::memory_order_relaxed) < 0.5f) {
    if (lastPlaying) engine->rhythmStopFollow();
    lastPlaying = false;
  } else {
    const double songBeats = songBeatsOf(position, getSampleRate());
    const int variation = static_cast<int>(std::lround(hostValues[kRhythmVariation].load(std::memory_order_relaxed)));
    engine->rhythmFollow(variation, static_cast<float>(songBeats), position.playing, static_cast<int>(frames));
    lastPlaying = position.playing;
  }

  // 5. Pattern file.
  if (writeRequest.load(std::memory_order_relaxed)) requestPatternFile(tempo);

  // 6. Pad recordings.
  copyPadRecordings();

  // 7. Play once.
  const int32_t once = onceRequested.load(std::memory_order_relaxed);
  if (once != onceApplied) {
    engine->setPlayOnce(once);
    onceApplied = once;
  }

  // 8. Editor notes.
  playEditorNotes();
  if (silenceOnFault(outputs, frames)) return;

  // 9. The block, in pieces of at most 128 frames cut at the events' frames.
  uint32_t pos = 0, j = 0;
  while (pos < frames) {
    uint32_t next = frames;
    for (; j < midiEventCount; ++j) {
      if (midiEvents[j].frame > pos) {
        next = std::min(midiEvents[j].frame, frames);
        break;
      }
      applyMidiEvent(midiEvents[j]);
    }
    const uint32_t end = next - pos <= BLOCK_FRAMES ? next : pos + BLOCK_FRAMES;
    if (!engine->render(static_cast<int>(end - pos), outputs[0] + pos, outputs[1] + pos)) break;
    pos = end;
  }

  // 10. Events at or beyond the block's end.
  for (; j < midiEventCount; ++j) applyMidiEvent(midiEvents[j]);

  // 11. "Rhythm Running".
  runningOut.store(engine->rhythmRunning(), std::memory_order_relaxed);

  // 12. Frames since activation.
  framesSinceActivate.store(framesSinceActivate.load(std::memory_order_relaxed) + frames,
                            std::memory_order_relaxed);

  // 13. A fault anywhere in the block silences all of it.
  silenceOnFault(outputs, frames);
}

bool KeloPlugin::silenceOnFault(float** outputs, uint32_t frames) {
  if (!engineFaulted && !engine->faulted()) return false;
  engineFaulted = true;
  runningOut.store(false, std::memory_order_relaxed);
  std::memset(outputs[0], 0, sizeof(float) * frames);
  std::memset(outputs[1], 0, sizeof(float) * frames);
  return true;
}

void KeloPlugin::setEngineValue(uint32_t engineIndex, float value) {
  engineValues[engineIndex].store(value, std::memory_order_relaxed);
  engineValuesChanged.store(true, std::memory_order_release);
}

// All 226 values at once: cheaper than tracking which ones changed, and a value
// stored while this runs raises the flag again for the next block.
void KeloPlugin::applyEngineValues() {
  if (!engineValuesChanged.exchange(false, std::memory_order_acquire)) return;
  float* params = engine->params();
  if (params == nullptr) return;
  for (uint32_t i = 0; i < kEngineParameterCount; ++i) params[i] = engineValues[i].load(std::memory_order_relaxed);
}

void KeloPlugin::applyMidiEvent(const MidiEvent& event) {
  if (event.size < 2 || event.size > 4) return;
  const uint8_t status = event.data[0];
  const uint8_t d1 = event.data[1];
  const uint8_t d2 = event.size > 2 ? event.data[2] : 0;
  if (status < 0x80) return;

  switch (status & 0xF0) {
    case 0x80:
      engine->noteOff(d1);
      break;
    case 0x90:
      if (d2 > 0)
        engine->noteOn(d1, d2 * MIDI_SCALE);
      else
        engine->noteOff(d1);
      break;
    case 0xB0:
      if (d1 == 1)
        engine->setModWheel(d2 * MIDI_SCALE);
      else if (d1 == 120 || d1 == 123)
        engine->allOff();
      break;
    case 0xD0:
      engine->setAftertouch(d1 * MIDI_SCALE);
      break;
    default:  // polyphonic pressure, program change, pitch bend, system: ignored
      break;
  }
}

void KeloPlugin::copyPadRecordings() {
  if (!anyPadDirty.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> lock(padLock, std::try_to_lock);
  if (!lock.owns_lock()) return;  // the next block tries again
  for (uint32_t p = 0; p < kPadCount; ++p) {
    if (!padDirty[p]) continue;
    padDirty[p] = false;
    float* block = engine->padBlock(static_cast<int>(p));
    if (block == nullptr) continue;
    const size_t n = std::min(padBuffers[p].size(), static_cast<size_t>(engine->padLength(static_cast<int>(p))));
    const size_t samples = n > 0 ? n - 1 : 0;
    if (samples > 0) std::memcpy(block + 1, padBuffers[p].data() + 1, samples * sizeof(float));
    block[0] = static_cast<float>(samples);
  }
  anyPadDirty.store(false, std::memory_order_release);
}

void KeloPlugin::playEditorNotes() {
  uint32_t read = noteRead.load(std::memory_order_relaxed);
  const uint32_t write = noteWrite.load(std::memory_order_acquire);
  for (; read != write; ++read) {
    const Note& note = noteRing[read % kNoteRingSize];
    if (note.velocity <= 0.0f)
      engine->noteOff(note.note);
    else
      engine->noteOn(note.note, note.velocity);
    noteRead.store(read + 1, std::memory_order_release);
  }
}

// Renders the pattern into a free slot of the instance's queue and hands it to
// the writer thread; with every slot taken the request waits for a later block.
void KeloPlugin::requestPatternFile(double tempo) {
  kelo::PatternRequest* request = patternQueue != nullptr ? patternQueue->slotToFill() : nullptr;
  if (patternQueue != nullptr && request == nullptr) return;
  writeRequest.store(false, std::memory_order_relaxed);
  if (request == nullptr) return;  // no writer: the request is lost, audio goes on

  request->bars = kelo::patternBarsAt(hostValues[kPatternBars].load(std::memory_order_relaxed));
  request->variation =
      static_cast<int>(std::lround(hostValues[kRhythmVariation].load(std::memory_order_relaxed)));
  const int hits = std::clamp(engine->generatePattern(request->bars, request->variation), 0,
                              kelo::PATTERN_MAX_HITS);
  const float* pattern = engine->pattern();
  request->hitCount = pattern != nullptr ? hits : 0;
  if (request->hitCount > 0) std::memcpy(request->hits, pattern + 1, sizeof(float) * 3 * request->hitCount);
  request->stepBeats = engine->stepBeats();
  request->steps = engine->steps();
  request->bpm = tempo;
  request->name = grooveLabel(engine->param(kelo::P_groove));
  patternQueue->post();
}

Plugin* createPlugin() { return new KeloPlugin(); }

END_NAMESPACE_DISTRHO
