#include "midi_file.h"

#include <algorithm>
#include <cmath>

#include "kelo_constants.h"  // SLOT_NOTES: the General MIDI drum key of each pad

namespace kelo {

namespace {

struct Event {
  int32_t tick;
  uint8_t kind;  // 1 note-on, 0 note-off
  uint8_t note;
  uint8_t velocity;
};

// Rounds halves away from zero, as every rounding of the file does.
int32_t roundTick(float value) { return static_cast<int32_t>(std::lround(value)); }

void putVariableLength(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(groups[--count] | 0x80);
  out.push_back(groups[0]);
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back((value >> shift) & 0xFF);
}

void putText(std::vector<uint8_t>& out, const char* text) {
  for (; *text; ++text) out.push_back(static_cast<uint8_t>(*text));
}

std::vector<Event> noteEvents(const float* hits, int hitCount, float stepBeats) {
  std::vector<Event> events;
  events.reserve(2 * static_cast<size_t>(std::max(hitCount, 0)));
  // Every note lasts half a step.
  const int32_t length = static_cast<int32_t>(std::max(240.0f * stepBeats, 1.0f));
  for (int k = 0; k < hitCount; ++k) {
    const float* hit = hits + 3 * k;
    float slotValue = hit[1];
    if (!(slotValue >= 0.0f && slotValue < 8.0f)) continue;
    int slot = static_cast<int>(slotValue);
    int32_t tick = roundTick(hit[0] * 480.0f * stepBeats);
    int velocity = std::clamp(static_cast<int>(std::lround(hit[2] * 127.0f)), 1, 127);
    uint8_t note = static_cast<uint8_t>(SLOT_NOTES[slot]);
    events.push_back({tick, 1, note, static_cast<uint8_t>(velocity)});
    events.push_back({tick + length, 0, note, 0});
  }
  // By time; at the same tick a note ends before the next begins.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.kind < b.kind;
  });
  return events;
}

}  // namespace

std::vector<uint8_t> encodePatternFile(const float* hits, int hitCount, float stepBeats, int steps,
                                       int bars, double bpm, const std::string& trackName) {
  const std::vector<Event> events = noteEvents(hits, hitCount, stepBeats);
  const int32_t end = roundTick(480.0f * stepBeats * static_cast<float>(steps * bars));

  std::vector<uint8_t> track;
  // Track name.
  track.insert(track.end(), {0x00, 0xFF, 0x03});
  putVariableLength(track, static_cast<uint32_t>(trackName.size()));
  track.insert(track.end(), trackName.begin(), trackName.end());
  // Tempo in microseconds per quarter note (three bytes hold at most 0xFFFFFF).
  double micros = bpm > 0.0 ? std::round(60000000.0 / bpm) : 500000.0;
  uint32_t tempo = static_cast<uint32_t>(std::clamp(micros, 1.0, 16777215.0));
  track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
  putBigEndian(track, tempo, 3);
  // 4/4, whatever the groove's metre.
  track.insert(track.end(), {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08});
  // Notes, with every tick held inside the pattern.
  int32_t last = 0;
  for (const Event& event : events) {
    int32_t tick = std::clamp(event.tick, 0, std::max(end, 0));
    putVariableLength(track, static_cast<uint32_t>(tick - last));
    track.push_back(event.kind == 1 ? 0x99 : 0x89);
    track.push_back(event.note);
    track.push_back(event.kind == 1 ? event.velocity : 64);
    last = tick;
  }
  putVariableLength(track, static_cast<uint32_t>(std::max(end - last, 0)));
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  std::vector<uint8_t> file;
  putText(file, "MThd");
  putBigEndian(file, 6, 4);
  putBigEndian(file, 0, 2);  // format 0
  putBigEndian(file, 1, 2);  // one track
  putBigEndian(file, MIDI_TICKS_PER_QUARTER, 2);
  putText(file, "MTrk");
  putBigEndian(file, static_cast<uint32_t>(track.size()), 4);
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

}  // namespace kelo
