// Kelo's engine state and its internal operations. All state is engine-wide:
// one module instance is one engine. Nothing here allocates or locks.
#pragma once

#include "bridge.h"
#include "core.h"
#include "effects.h"
#include "entry_points.h"
#include "grooves.h"
#include "kelo_params.h"
#include "models.h"

namespace kelo {

inline constexpr int SLOTS = PAD_COUNT;         // pads, one voice each
inline constexpr int BLOCK_SIZE = BLOCK_FRAMES;  // the output buffers' length
inline constexpr int PAD_SAMPLE_RATE = 48000;
inline constexpr float SAMPLE_FADE_SECONDS = 0.03f;
// A voice ends once its output has stayed below QUIET_LEVEL this long: one
// quiet chunk proves nothing when the chunk is a frame on a zero crossing.
inline constexpr float QUIET_LEVEL = 1e-5f;
inline constexpr float QUIET_SECONDS = 0.006f;

// One pad's voice.
struct Drum {
  Resonator modes[MODES];
  int modeCount;
  int model;
  float mod[P_COUNT];  // modulation snapshot, normalised offsets per parameter
  float velocity;
  float random;        // drawn at the hit; also the Random source
  float level;
  float pan;
  float send;
  float tone, snap, color;
  float decay;
  float bright;
  float time;          // seconds since the hit
  float baseHz;
  float bendTime, bendAmount;
  float toneLevel, toneDecay, toneEnv, tonePhase;
  float tonePitch;     // swept tone frequency, or the sample playback ratio
  float metalPhase[6];
  float metalLevel, metalEnv, metalDecay;
  float noiseLevel, noiseEnv, noiseDecay;
  float exciter;       // pending one-sample strike
  float burstEnv;
  Svf noiseFilter, metalFilter;
  float outLow;
  int clapBurst;       // clap re-strikes still to come
  float clapTimer;
  float choke;         // 1 after the pad's own hit, 0 once choked
  float samplePosition, sampleStep, sampleEnv;
  float riskPeak;      // the last chunk peak that put the buses at risk
  int quietFrames;     // output samples in a row below QUIET_LEVEL, up to the run that ends it
  Bridge bridge;       // fades out the step of a restart or a choke
  bool active;

  // The memories a voice carries from one hit into the next: the resonators,
  // the filters, the output smoother and its last output, which a restart
  // bridges from.
  void clearMemory() {
    for (Resonator& mode : modes) mode.reset();
    noiseFilter.reset();
    metalFilter.reset();
    outLow = 0.0f;
    bridge.reset();
  }
  bool memoryFinite() const {
    bool finite =
        noiseFilter.finite() && metalFilter.finite() && isFinite(outLow) && bridge.finite();
    for (const Resonator& mode : modes) finite = finite && mode.finite();
    return finite;
  }

  // Ends the voice in silence: memories cleared, every layer's envelope at 0.
  void silence() {
    clearMemory();
    exciter = burstEnv = 0.0f;
    toneEnv = metalEnv = noiseEnv = sampleEnv = 0.0f;
    riskPeak = 0.0f;
    clapBurst = 0;
    active = false;
  }
};

// ---------------------------------------------------------------------------
// Engine-wide state

inline float params[P_COUNT];
inline Drum drums[SLOTS];
inline float padSamples[SLOTS][PAD_SAMPLE_FRAMES + 1];  // element 0: frame count

inline float outLeft[BLOCK_SIZE];
inline float outRight[BLOCK_SIZE];
inline float sendLeft[BLOCK_SIZE];  // the mono reverb send of both sides

inline float modWheel;
inline float aftertouch;
inline float pitchBend;  // kept for the module interface; the engine ignores it
inline float transpose;  // semitones, set by every noteOn
inline float stepShare;  // the rhythm step's place in its bar, 0 … 1

// Offsets for the engine-wide targets (effects, volume, LFO rates), taken once
// per render call; all zero while no matrix slot is in use.
inline float blockMod[P_COUNT];
inline bool blockModSet;
inline float lastVelocity;  // the latest hit's velocity and random value,
inline float lastRandom;    //   the Velocity and Random sources of blockMod

inline float lfoPhase[2];
inline float lfoHeld[2];
inline float lfoNext[2];
inline float lfoValue[2];

inline int reverbQuietFrames = 1073741824;
// Set when a voice's chunk peaked non-finite or so high that the buses' sums
// may have overflowed: the render loop then checks the voices and the buses.
inline bool busesAtRisk;

inline Distortion drive;
inline DcBlocker driveDc;  // takes off the DC the drive makes
inline Compressor glue;
inline Equalizer equalizer;
inline Reverb reverb;
// The output volume and the reverb return's level, gliding to each new setting.
inline Glide volumeGlide;
inline Glide reverbLevelGlide;

// ---------------------------------------------------------------------------
// Rhythm state

enum LaneMode : int { LANE_OFF = 0, LANE_GROOVE = 1, LANE_EUCLID = 2, LANE_STEPS = 3 };

inline constexpr int QUEUE_SIZE = 24;  // eight pads with a roll of three each

struct Player {
  bool running;
  int variation;    // the take, 0 … 7
  int heldKey;      // rhythm key that started or last switched it; −1 when placed by the transport
  int bar;          // bars completed since the start
  int step;         // the next step to schedule
  float untilStep;  // samples left until the next step boundary
  float stepSamples;
  int pendingSlot[QUEUE_SIZE];
  float pendingAt[QUEUE_SIZE];  // offset from the step's start in samples; −1 once played
  float pendingVelocity[QUEUE_SIZE];
  int pendingCount;
};

inline Player player;
inline int playOnceBars;  // 0: play on
inline bool playOnceActive;
inline bool playOnceDone;
inline bool followRunning;
inline float followExpectedBeats;
inline float patternOut[1 + 3 * PATTERN_MAX_HITS];  // count, then (step time, slot, velocity)

// ---------------------------------------------------------------------------
// Voices (voices.cpp)

void hit(int slot, float velocity);
void renderDrums(float* left, float* right, float* send, int frames);
float readPadSample(int slot, Drum& voice, int frame);

// Modulation (modulation.cpp)

void updateLfos(int frames);
void updateMod(int slot);
void updateBlockMod();

// Keys (entry_points.cpp)

int slotOfNote(int note);
int padOfKey(int note);

// Rhythm: lane logic (lanes.cpp), player and rhythm keys (player.cpp)

int grooveIndex();
int stepLength();
float stepBeatsNow();
u32 seedValue();
bool euclid(int hits, int length, int rotate, int step);
float laneHit(int slot, int bar, int step, int variation, int& ratchet);
void restartRhythm();
void scheduleStep();
void renderVoices(float* left, float* right, float* send, int frames);
void rhythmKeyPress(int note);
void rhythmKeyRelease(int note);

}  // namespace kelo
