// The lane logic: whether a lane plays a step, how hard, and whether it rolls.
// Every choice is a pure hash of seed, take, bar in the phrase, step and lane,
// so the same settings always give the same rhythm.
#include "kelo.h"

namespace kelo {

namespace {

// Extra roll amount in fills: pads 2, 5 and 7 roll more.
constexpr float FILL_ROLL_BOOST[SLOTS] = {0, 0.35f, 0, 0, 0.35f, 0, 0.35f, 0};

// Conversion to unsigned that saturates: negative values and NaN give 0.
u32 truncU32(float x) {
  if (!(x > 0.0f)) return 0;
  if (x >= 4294967040.0f) return 4294967295u;
  return static_cast<u32>(x);
}

// The level 0 … 9 of pad `slot`'s groove row at `step`; non-digits rest.
int grooveLevel(int slot, int step) {
  const Groove& groove = GROOVES[grooveIndex()];
  char symbol = groove.rows[slot][step % groove.length];
  return symbol >= '1' && symbol <= '9' ? symbol - '0' : 0;
}

float grooveWeight(int level) { return static_cast<float>(level) * 0.06111111f + 0.45f; }

// Euclidean and step-mask lanes weigh a step by its place in the beat.
float positionWeight(int step) {
  int place = step % 4;
  return place == 0 ? 1.0f : (place == 2 ? 0.8f : 0.65f);
}

bool maskPlays(float steps, int step) { return ((truncInt(steps) >> (step & 15)) & 1) != 0; }

}  // namespace

int grooveIndex() { return truncInt(clampf(params[P_groove], 0.0f, GROOVE_COUNT - 1)); }

u32 seedValue() { return truncU32(params[P_seed]); }

// A groove in 12/8 fixes its bar: 12 steps of a triplet eighth.
int stepLength() {
  const Groove& groove = GROOVES[grooveIndex()];
  if (groove.stepBeats > 0.0f) return groove.length;
  return truncInt(clampf(params[P_length], 4.0f, 16.0f));
}

float stepBeatsNow() {
  const Groove& groove = GROOVES[grooveIndex()];
  if (groove.stepBeats > 0.0f) return groove.stepBeats;
  int division = truncInt(params[P_rate]);
  return division >= 4 && division <= 10 ? SYNC_BEATS[division] : 0.25f;
}

// Hits spread evenly over the bar, the first on position 0; rotate moves the
// layout earlier.
bool euclid(int hits, int length, int rotate, int step) {
  if (hits < 1) return false;
  if (hits >= length) return true;
  int position = ((step + rotate) % length + length) % length;
  return (position * hits) % length < hits;
}

float laneHit(int slot, int bar, int step, int variation, int& ratchet) {
  ratchet = 1;
  const float* lane = params + P_r1Mode + LANE_STRIDE * slot;
  int mode = truncInt(lane[0]);
  int length = stepLength();
  if (mode == LANE_OFF) return 0.0f;

  // Fills: the second half of the last bar of every `fill` bars.
  int fillEvery = truncInt(params[P_fill]);
  bool inFill = fillEvery >= 1 && bar % fillEvery == fillEvery - 1 && step >= length / 2;

  // Phrase growth climbs from 0 on a phrase's first bar to 1 on its last.
  int phrase = truncInt(clampf(params[P_phrase], 1.0f, 16.0f));
  int cycleBar = bar % phrase;
  float growth = phrase >= 2 ? static_cast<float>(cycleBar) / static_cast<float>(phrase - 1) : 0.0f;

  const float* mod = drums[slot].mod;
  float evolve = modulated(params, mod, PARAM_INFO, P_evolve);
  float density = modulated(params, mod, PARAM_INFO, P_density);
  float complexity = modulated(params, mod, PARAM_INFO, P_complexity);

  const u32 a = seedValue() + 101u * static_cast<u32>(variation);
  const u32 b = static_cast<u32>(cycleBar);
  const u32 c = static_cast<u32>(step);
  const u32 s = static_cast<u32>(slot);
  auto draw = [&](u32 d) { return random01(a, b, c, d); };

  float weight;
  if (mode == LANE_GROOVE) {
    float e = clampf(evolve, 0.0f, 1.0f);
    float complexityNow = clampf(complexity + 0.5f * growth * e, 0.0f, 1.0f);
    int level = grooveLevel(slot, step);
    float densityNow =
        clampf(density + (inFill ? 0.3f : 0.0f) + (0.45f * growth - 0.2f) * e, 0.0f, 1.0f);
    float threshold = 9.0f - 9.0f * densityNow;
    bool written = static_cast<float>(level) > threshold &&
                   (level >= 7 || draw(3 * s + 1) >= 0.3f * complexityNow);
    if (!written) {
      // A ghost note, also on rests, the more the busier the variation.
      if (draw(3 * s + 2) < 0.25f * complexityNow * complexityNow * densityNow) {
        level = 3;
      } else {
        return 0.0f;
      }
    }
    weight = grooveWeight(level);
  } else if (mode == LANE_EUCLID) {
    if (!euclid(truncInt(lane[1]), length, truncInt(lane[2]), step)) return 0.0f;
    weight = positionWeight(step);
  } else {
    if (!maskPlays(lane[6], step)) return 0.0f;
    weight = positionWeight(step);
  }

  // Chance, accent, rolls and humanize follow the pad's modulation too.
  const int first = P_r1Mode + LANE_STRIDE * slot;
  float chance = modulated(params, mod, PARAM_INFO, first + 3);
  float accent = modulated(params, mod, PARAM_INFO, first + 4);
  float ratchetAmount = modulated(params, mod, PARAM_INFO, first + 5);
  float humanize = modulated(params, mod, PARAM_INFO, P_humanize);
  if (draw(3 * s + 3) >= clampf(chance, 0.0f, 1.0f)) return 0.0f;

  float v = 0.85f + (weight - 0.85f) * clampf(accent, 0.0f, 1.0f) +
            (draw(s + 40) - 0.5f) * 0.25f * clampf(humanize, 0.0f, 1.0f);

  float rolls = clampf(ratchetAmount, 0.0f, 1.0f) + (inFill ? FILL_ROLL_BOOST[slot] : 0.0f);
  if (draw(s + 80) < 0.5f * rolls) ratchet = draw(s + 90) < 0.6f ? 2 : 3;

  return clampf(v, 0.1f, 1.0f);
}

}  // namespace kelo
