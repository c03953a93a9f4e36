// The ten states: "note" and "once" are channels from the editor to the audio
// side, "pad1" … "pad8" carry the recordings. getState answers each pad key with
// the last value set for it, so recordings travel with the host's project.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "KeloPlugin.hpp"
#include "pad_value.hpp"

START_NAMESPACE_DISTRHO

namespace {

const char* skipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') ++text;
  return text;
}

// "note": an integer and a decimal number separated by white space.
bool readNote(const char* text, int32_t& note, float& velocity) {
  const char* end = text + std::strlen(text);
  const char* p = skipBlanks(text);
  if (*p == '+') ++p;
  auto [afterNote, noteError] = std::from_chars(p, end, note);
  if (noteError != std::errc() || afterNote == p) return false;
  const char* q = skipBlanks(afterNote);
  if (q == afterNote) return false;  // the two fields need white space between them
  if (*q == '+') ++q;
  auto [afterVelocity, velocityError] = std::from_chars(q, end, velocity);
  // from_chars also reads "nan" and "inf": not decimal numbers, and poison for the engine.
  return velocityError == std::errc() && afterVelocity != q && std::isfinite(velocity);
}

// "once": the leading decimal digits (an optional sign first); none gives 0.
int32_t readBars(const char* text) {
  const long bars = std::strtol(text, nullptr, 10);
  return bars > INT32_MAX ? INT32_MAX : bars < INT32_MIN ? INT32_MIN : static_cast<int32_t>(bars);
}

// "pad" followed by a number n of 1 … 8 → n − 1, else −1.
int padOfKey(const char* key) {
  if (std::strncmp(key, "pad", 3) != 0 || key[3] < '0' || key[3] > '9') return -1;
  const long n = std::strtol(key + 3, nullptr, 10);
  return n >= 1 && n <= static_cast<long>(KeloPlugin::kPadCount) ? static_cast<int>(n - 1) : -1;
}

}  // namespace

void KeloPlugin::initState(uint32_t index, State& state) {
  if (index == 0) {
    state.key = "note";
    state.label = "Note from the window";
    state.hints = kStateIsOnlyForDSP;
  } else if (index == 1) {
    state.key = "once";
    state.label = "Play the rhythm once, this many bars (0: loop)";
    state.hints = kStateIsOnlyForDSP;
  } else if (index < kStateCount) {
    const String pad(static_cast<int>(index - 1));
    state.key = "pad" + pad;
    state.label = "Recording on pad " + pad;
    state.hints = 0x0;
  }
  state.defaultValue = "";
}

void KeloPlugin::setState(const char* key, const char* value) {
  if (value == nullptr) value = "";

  if (std::strcmp(key, "note") == 0) {
    int32_t note = 0;
    float velocity = 0.0f;
    if (!readNote(value, note, velocity) || note < 0 || note > 127) return;
    const uint32_t write = noteWrite.load(std::memory_order_relaxed);
    if (write - noteRead.load(std::memory_order_acquire) > kNoteRingSize - 1) return;  // 64 pending: dropped
    noteRing[write % kNoteRingSize] = {note, velocity};
    noteWrite.store(write + 1, std::memory_order_release);
    return;
  }

  if (std::strcmp(key, "once") == 0) {
    onceRequested.exchange(readBars(value));
    return;
  }

  const int pad = padOfKey(key);
  if (pad < 0) return;
  // Only a value of the pad value's own form is kept: the host stores it verbatim
  // and some bytes outside ASCII are the framework's separators in a saved project.
  if (!kelo::isPadValueText(value)) return;

  // Decoded before any lock; the audio thread only ever tries padLock, and the
  // old buffer is released here, after the lock.
  std::vector<float> buffer = kelo::decodePadValue(value);
  std::string text(value);
  std::lock_guard<std::mutex> answers(padValuesLock);
  {
    std::lock_guard<std::mutex> lock(padLock);
    padBuffers[pad].swap(buffer);
    padDirty[pad] = true;
    anyPadDirty.store(true, std::memory_order_release);
  }
  padValues[pad].swap(text);
}

String KeloPlugin::getState(const char* key) const {
  const int pad = padOfKey(key);
  if (pad < 0) return String();  // "note" and "once" are channels, not settings
  std::lock_guard<std::mutex> lock(padValuesLock);
  return String(padValues[pad].c_str());
}

END_NAMESPACE_DISTRHO
