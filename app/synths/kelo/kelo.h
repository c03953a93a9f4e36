// Kelo's engine state and its internal operations. All state is engine-wide:
// one module instance is one engine. Nothing here allocates or locks.
#pragma once

#include "core.h"
#include "effects.h"
#include "entry_points.h"
#include "kelo_params.h"
#include "models.h"

namespace kelo {

inline constexpr int SLOTS = 8;           // pads, one voice each
inline constexpr int BLOCK_SIZE = 128;    // the output buffers' length
inline constexpr int PAD_SAMPLE_FRAMES = 144000;
inline constexpr int PAD_SAMPLE_RATE = 48000;
inline constexpr float SAMPLE_FADE_SECONDS = 0.03f;
inline constexpr int RHYTHM_KEY = 120;
inline constexpr int SLOT_NOTES[SLOTS] = {36, 38, 42, 46, 39, 37, 45, 49};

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
  bool active;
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

inline float lfoPhase[2];
inline float lfoHeld[2];
inline float lfoNext[2];
inline float lfoValue[2];

inline int reverbQuietFrames = 1073741824;

inline Distortion drive;
inline Compressor glue;
inline Equalizer equalizer;
inline Reverb reverb;

// ---------------------------------------------------------------------------
// Voices (voices.cpp)

void hit(int slot, float velocity);
void renderDrums(float* left, float* right, float* send, int frames);
float readPadSample(int slot, Drum& voice, int frame);
inline float square(float phase) { return fract(phase) < 0.5f ? 1.0f : -1.0f; }

// Modulation (modulation.cpp)

void updateLfos(int frames);
void updateMod(int slot);

// Keys (kelo.cpp)

int slotOfNote(int note);
int padOfKey(int note);

}  // namespace kelo
