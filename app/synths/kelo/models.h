// The nineteen drum models: which layers of a voice sound and how.
#pragma once

namespace kelo {

enum DrumModel : int {
  M_KICK = 0,
  M_SNARE,
  M_TOM,
  M_CONGA,
  M_BONGO,
  M_TABLA,
  M_DJEMBE,
  M_WOOD,
  M_COWBELL,
  M_BELL,
  M_HAT,
  M_CYMBAL,
  M_SHAKER,
  M_CLAP,
  M_RIM,
  M_TAIKO,
  M_UDU,
  M_TRIANGLE,
  M_SAMPLE,
  MODEL_COUNT
};

inline constexpr int MODES = 8;

struct ModelSpec {
  float baseHz;          // base frequency at Tune 0
  int modeCount;         // modal resonators used
  float ratios[MODES];   // mode frequencies relative to the base
  float gains[MODES];    // mode levels
  float decays[MODES];   // mode decays, as multiples of the pad's Decay
  float tone;            // tone oscillator level (0: no tone layer)
  float toneDecay;       // tone decay, as a multiple of Decay
  float bendTime;        // pitch sweep time constant in seconds, before Color
  float metal;           // metal partials level (0: none)
  float noise;           // noise layer level, before the Noise parameter
  float noiseDecay;      // noise decay, as a multiple of Decay
  float noiseLow;        // range within which the noise and metal filters' centre
  float noiseHigh;       //   moves with brightness
  float snap;            // level of the raw noise click
};

// clang-format off
inline constexpr ModelSpec MODELS[MODEL_COUNT] = {
  // baseHz modes ratios                              gains                          decays                        tone  tDec  bendT  metal noise nDec  nLow   nHigh  snap
  {52,   1, {1},                              {0.15f},                          {0.5f},                          1,    1,    0.045f, 0,    0.05f, 0.05f, 800,  8000,  0.5f},   // kick
  {190,  3, {1, 1.58f, 2.3f},                 {0.6f, 0.35f, 0.2f},              {0.35f, 0.25f, 0.2f},            0.5f, 0.35f, 0.02f, 0,    0.9f,  0.6f,  1500, 9000,  0.4f},   // snare
  {120,  4, {1, 1.59f, 2.14f, 2.65f},         {0.5f, 0.3f, 0.2f, 0.12f},        {0.8f, 0.5f, 0.35f, 0.25f},      0.7f, 0.9f, 0.06f,  0,    0.1f,  0.1f,  300,  4000,  0.3f},   // tom
  {230,  5, {1, 1.5f, 1.98f, 2.44f, 2.9f},    {1, 0.45f, 0.3f, 0.2f, 0.12f},    {0.9f, 0.55f, 0.4f, 0.3f, 0.2f}, 0.25f, 0.6f, 0.012f, 0,   0.15f, 0.06f, 1500, 7000,  0.5f},   // conga
  {420,  4, {1, 1.52f, 2.01f, 2.47f},         {1, 0.4f, 0.25f, 0.15f},          {0.6f, 0.4f, 0.3f, 0.2f},        0.2f, 0.45f, 0.008f, 0,   0.15f, 0.05f, 2000, 9000,  0.55f},  // bongo
  {320,  5, {1, 2, 3, 4, 5},                  {1, 0.5f, 0.35f, 0.22f, 0.12f},   {1, 0.7f, 0.5f, 0.35f, 0.25f},   0.3f, 0.8f, 0.09f,  0,    0.06f, 0.05f, 2500, 9000,  0.4f},   // tabla
  {170,  4, {1, 1.59f, 2.14f, 2.9f},          {1, 0.5f, 0.35f, 0.25f},          {0.7f, 0.45f, 0.3f, 0.2f},       0.5f, 0.6f, 0.025f, 0,    0.35f, 0.08f, 1800, 9000,  0.6f},   // djembe
  {880,  4, {1, 2.76f, 5.4f, 8.93f},          {1, 0.45f, 0.2f, 0.1f},           {0.25f, 0.18f, 0.12f, 0.08f},    0,    0,    0,      0,    0.05f, 0.03f, 2000, 10000, 0.6f},   // wood block
  {560,  2, {1, 1.48f},                       {0.4f, 0.3f},                     {0.4f, 0.35f},                   0,    0,    0,      0.9f, 0,     0,     0,    0,     0.3f},   // cowbell
  {660,  5, {1, 2.76f, 5.4f, 8.93f, 13.3f},   {1, 0.5f, 0.3f, 0.15f, 0.08f},    {1, 0.7f, 0.5f, 0.35f, 0.25f},   0,    0,    0,      0.15f, 0,    0,     0,    0,     0.25f},  // bell
  {420,  0, {},                               {},                               {},                              0,    0,    0,      0.7f, 0.6f,  1,     7000, 16000, 0.2f},   // hi-hat
  {330,  0, {},                               {},                               {},                              0,    0,    0,      0.6f, 0.75f, 1,     4500, 15000, 0.15f},  // cymbal
  {0,    0, {},                               {},                               {},                              0,    0,    0,      0,    1,     1,     4000, 14000, 0.05f},  // shaker
  {0,    0, {},                               {},                               {},                              0,    0,    0,      0,    1,     1,     900,  3200,  0},      // clap
  {1700, 2, {1, 2.52f},                       {1, 0.4f},                        {0.08f, 0.06f},                  0,    0,    0,      0,    0.2f,  0.03f, 3000, 10000, 0.9f},   // rim
  {62,   4, {1, 1.59f, 2.14f, 2.3f},          {0.6f, 0.4f, 0.25f, 0.2f},        {1, 0.7f, 0.5f, 0.4f},           0.8f, 1.2f, 0.08f,  0,    0.25f, 0.2f,  200,  3000,  0.5f},   // taiko
  {150,  2, {1, 2.02f},                       {1, 0.25f},                       {0.6f, 0.4f},                    0.8f, 0.7f, 0.12f,  0,    0.05f, 0.05f, 300,  3000,  0.25f},  // udu
  {1250, 4, {1, 2.48f, 4.18f, 5.8f},          {1, 0.6f, 0.45f, 0.3f},           {1, 0.9f, 0.8f, 0.7f},           0,    0,    0,      0,    0,     0,     0,    0,     0.2f},   // triangle
  {0,    0, {},                               {},                               {},                              0,    0,    0,      0,    0,     0,     0,    0,     0},      // sample
};

// Per-model output gain.
inline constexpr float MODEL_GAIN[MODEL_COUNT] = {
  1.2f, 0.78f, 0.63f, 0.41f, 0.46f, 0.5f, 0.44f, 0.55f, 0.8f, 0.45f,
  2.9f, 2.7f, 0.83f, 1.25f, 0.6f, 0.63f, 0.49f, 0.36f, 2.2f,
};
// clang-format on

// Frequency ratios of the six square-wave metal partials (before Color's spread).
inline constexpr float METAL_RATIOS[6] = {1, 1.304f, 1.466f, 1.787f, 1.932f, 2.536f};

}  // namespace kelo
