// Factory presets of the "Electronic" category: Init and the club and bass
// styles (house, dembow, breaks, trap, drum & bass, dubstep, jungle, garage).
import {
  CHOKE_A, CLAP, CONGA, COWBELL, CYMBAL, LFO2, RANDOM, RIM, SHAKER, SNARE, SOFT, TOM, TUBE, fillOf,
  grooveOf, lanePatch, lfoHatTone, modulate, phraseOf, preset, randomTune, standardKit, syncOf,
  waveOf,
} from "./builders.mjs";

// The default kit with its two hats made a pair: short closed, longer open.
export const init = preset("Init", "electronic", {
  k3Decay: 0.05, k3Choke: CHOKE_A, k4Decay: 0.35, k4Choke: CHOKE_A,
});

export const electronic = [
  // Late-night house in a big empty hall: deep kick, clap on the backbeat,
  // ride and a lot of room.
  preset("Warehouse", "electronic",
    { groove: grooveOf("House"), density: 0.7, complexity: 0.2, swing: 0.08, humanize: 0.25 },
    standardKit({
      kick: { tune: -1, decay: 0.5, tone: 0.45, snap: 0.55, bend: 0.3, level: 0.9 },
      snare: [CLAP, { color: 0.7, level: 0.55, send: 0.25, pan: 0.05 }],
      hat: { decay: 0.04, tone: 0.7, pan: 0.15, level: 0.75 },
      open: { decay: 0.28, tone: 0.6, level: 0.57, pan: 0.15 },
      clap: [SNARE, { tune: -2, decay: 0.2, level: 0.8, send: 0.3 }],
      rim: [RIM, { level: 0.63, pan: 0.3 }],
      tom: [TOM, { tune: 5, decay: 0.2, level: 0.7, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 2.2, tone: 0.7, level: 0.2, pan: -0.2 }],
    }),
    lfoHatTone(),
    { rvSize: 0.65, rvDamp: 0.35, rvLevel: 0.7, glue: 0.45, volume: 0.59 }),

  // Street dembow turned electronic: a long 808, crisp snare and clap,
  // rolling hats, warm drive.
  preset("Dembow Heat", "electronic",
    { groove: grooveOf("Dembow"), density: 0.72, complexity: 0.22, swing: 0, humanize: 0.12,
      fill: fillOf("every 2 bars") },
    standardKit({
      kick: { tune: -5, decay: 0.9, tone: 0.35, snap: 0.5, bend: 0.35, level: 0.85 },
      snare: [SNARE, { tune: 5, decay: 0.13, noise: 0.8, tone: 0.8, snap: 0.8, level: 0.95 }],
      hat: { decay: 0.03, tone: 0.85, pan: -0.15, level: 0.9 },
      open: { decay: 0.2, tone: 0.8, pan: -0.15, level: 0.67 },
      clap: [CLAP, { color: 0.2, level: 0.45, pan: 0.1 }],
      rim: [RIM, { tune: 3, level: 0.6, pan: 0.3 }],
      tom: [TOM, { tune: -3, decay: 0.3, bend: 0.4, level: 0.65, pan: -0.25 }],
      cymbal: [CYMBAL, { decay: 1.2, level: 0.29 }],
    }),
    lanePatch(3, { ratchet: 0.25 }),
    { drMode: TUBE, drDrive: 0.1, glue: 0.55, eqLow: 2.5, rvSize: 0.3, volume: 0.42 }),

  // Funk breaks with a garage shuffle and a little grit on the bus.
  preset("Breaks Garage", "electronic",
    { groove: grooveOf("Funk"), density: 0.68, complexity: 0.35, swing: 0.16, humanize: 0.3 },
    standardKit({
      kick: { tune: 1, decay: 0.3, snap: 0.7, level: 0.85 },
      snare: [SNARE, { tune: 3, decay: 0.2, noise: 0.65, tone: 0.7, level: 0.73 }],
      hat: { decay: 0.05, tone: 0.75, pan: 0.2 },
      open: { decay: 0.3, tone: 0.7, pan: 0.2 },
      clap: [CLAP, { color: 0.55, level: 0.25, pan: -0.1 }],
      rim: [RIM, { tune: -2, level: 0.4, pan: -0.3 }],
      tom: [CONGA, { tune: -2, level: 0.36, pan: 0.35 }],
      cymbal: [CYMBAL, { decay: 1.6, tone: 0.65, level: 0.18 }],
    }),
    randomTune(7),
    { drMode: SOFT, drDrive: 0.1, glue: 0.5, eqHigh: 1.5, rvSize: 0.4, volume: 0.63 }),

  // Trap with the hats and snare rolling, and more rolls in the fills of every
  // second bar; the hats' length changes from hit to hit.
  preset("Trap Rolls", "electronic",
    { groove: grooveOf("Trap"), density: 0.7, complexity: 0.3, swing: 0, humanize: 0.1,
      fill: fillOf("every 2 bars") },
    standardKit({
      kick: { tune: -7, decay: 1.4, tone: 0.3, snap: 0.4, bend: 0.3, level: 0.85 },
      snare: [SNARE, { tune: 2, decay: 0.2, noise: 0.8, tone: 0.7, snap: 0.7, level: 0.87 }],
      hat: { decay: 0.03, tone: 0.85, level: 0.75 },
      open: { decay: 0.22, tone: 0.8, level: 0.68 },
      clap: [CLAP, { color: 0.3, level: 0.45 }],
      rim: [RIM, { tune: 4, level: 0.7, pan: 0.35 }],
      tom: [TOM, { tune: -5, decay: 0.5, bend: 0.3, tone: 0.4, level: 0.66, pan: -0.2 }],
      cymbal: [CYMBAL, { decay: 1.8, level: 0.29 }],
    }),
    lanePatch(2, { ratchet: 0.3 }),
    lanePatch(3, { ratchet: 0.55, accent: 0.8 }),
    modulate(1, RANDOM, "k3Decay", -0.05, 0.05),
    { eqLow: 2, glue: 0.45, rvSize: 0.3, volume: 0.58 }),

  // Rolling, soft-edged drum & bass: smooth hats breathing on LFO 1, a long
  // bright plate on the snare, a distant ride.
  preset("Liquid DnB", "electronic",
    { groove: grooveOf("Drum & bass"), density: 0.66, complexity: 0.28, swing: 0.04, humanize: 0.3,
      evolve: 0.3, phrase: phraseOf("8 bars") },
    standardKit({
      kick: { tune: 2, decay: 0.25, snap: 0.6, level: 0.8 },
      snare: [SNARE, { tune: 4, decay: 0.25, noise: 0.6, tone: 0.65, level: 0.6, send: 0.35 }],
      hat: { decay: 0.04, tone: 0.55, level: 0.87, pan: 0.2 },
      open: { decay: 0.26, tone: 0.5, level: 0.71, pan: 0.2 },
      clap: [CLAP, { color: 0.8, level: 0.3, send: 0.4 }],
      rim: [SHAKER, { decay: 0.1, color: 0.6, level: 0.62, pan: -0.3 }],
      tom: [CONGA, { tune: 3, level: 0.58, pan: 0.35 }],
      cymbal: [CYMBAL, { decay: 2.5, tone: 0.5, level: 0.22, pan: -0.15 }],
    }),
    lfoHatTone(),
    { rvSize: 0.75, rvDamp: 0.55, rvLevel: 0.85, glue: 0.35, volume: 0.73 }),
];

// The second group of the category, after the hip-hop presets in the list.
export const electronicLate = [
  // Half-time weight: a punchy kick, one huge snare and clap on beat 3, a
  // dark low tom, a driven bus.
  preset("Dubstep Halftime", "electronic",
    { groove: grooveOf("Dubstep"), density: 0.7, complexity: 0.2, swing: 0.03, humanize: 0.15 },
    standardKit({
      kick: { tune: -3, decay: 0.45, snap: 0.8, bend: 0.4, level: 0.9 },
      snare: [SNARE, { tune: -2, decay: 0.35, noise: 0.8, tone: 0.6, snap: 0.8, level: 0.76, send: 0.35 }],
      hat: { decay: 0.035, tone: 0.75, level: 0.9 },
      open: { decay: 0.24, tone: 0.7, level: 0.65 },
      clap: [CLAP, { color: 0.3, level: 0.45, send: 0.4 }],
      rim: [RIM, { tune: -3, level: 0.8, pan: 0.3 }],
      tom: [TOM, { tune: -7, decay: 0.5, tone: 0.35, level: 0.65, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 2, tone: 0.55, level: 0.24 }],
    }),
    { drMode: TUBE, drDrive: 0.15, glue: 0.55, eqLow: 3, rvSize: 0.7, rvDamp: 0.6, volume: 0.46 }),

  // Chopped-break jungle: a cracking snare with ghost notes and rolls, busy
  // variation, a warm saturated bus.
  preset("Jungle Amen", "electronic",
    { groove: grooveOf("Jungle"), density: 0.72, complexity: 0.5, swing: 0.06, humanize: 0.25,
      fill: fillOf("every 2 bars") },
    standardKit({
      kick: { tune: 0, decay: 0.22, tone: 0.6, snap: 0.75, level: 0.85 },
      snare: [SNARE, { tune: 6, decay: 0.15, noise: 0.6, tone: 0.7, snap: 0.5, level: 0.65 }],
      hat: { decay: 0.045, tone: 0.65, level: 0.61 },
      open: { decay: 0.3, tone: 0.6, level: 0.41 },
      clap: [SNARE, { tune: 3, decay: 0.1, noise: 0.5, tone: 0.7, level: 0.55, pan: 0.15 }],
      rim: [RIM, { tune: 1, level: 0.46, pan: -0.25 }],
      tom: [TOM, { tune: 2, decay: 0.22, level: 0.56, pan: 0.3 }],
      cymbal: [CYMBAL, { decay: 1.4, tone: 0.7, level: 0.14 }],
    }),
    lanePatch(2, { ratchet: 0.2 }),
    lanePatch(5, { ratchet: 0.3 }),
    { drMode: TUBE, drDrive: 0.05, glue: 0.65, eqHigh: 1, rvSize: 0.35, volume: 0.71 }),

  // Breakbeat on an electro machine: booming kick, snappy snare, cowbell and
  // zapping toms that jump pitch on every sixteenth.
  preset("Electro Breaks", "electronic",
    { groove: grooveOf("Breakbeat"), density: 0.7, complexity: 0.3, swing: 0.03, humanize: 0.1 },
    standardKit({
      kick: { tune: -3, decay: 0.6, tone: 0.4, snap: 0.5, bend: 0.45, level: 0.85 },
      snare: [SNARE, { tune: 0, decay: 0.18, noise: 0.6, tone: 0.7, snap: 0.6, level: 0.92 }],
      hat: { decay: 0.025, tone: 0.9, level: 0.84 },
      open: { decay: 0.18, tone: 0.85, level: 0.5 },
      clap: [CLAP, { color: 0.35, level: 0.42, send: 0.2 }],
      rim: [COWBELL, { tune: 0, decay: 0.15, color: 0.5, level: 0.72, pan: 0.25 }],
      tom: [TOM, { tune: 0, decay: 0.25, bend: 0.6, color: 0.3, level: 0.65, pan: -0.25 }],
      cymbal: [CYMBAL, { decay: 1.3, level: 0.24 }],
    }),
    { l2Wave: waveOf("S&H"), l2Sync: syncOf("1/16") },
    modulate(1, LFO2, "k7Tune", -0.1, 0.1),
    { drMode: SOFT, drDrive: 0.08, glue: 0.5, rvSize: 0.4, volume: 0.64 }),

  // Two-step garage: heavy shuffle, skippy rims that roll now and then,
  // a shaker instead of the crash.
  preset("Garage Shuffle", "electronic",
    { groove: grooveOf("UK garage 2-step"), density: 0.68, complexity: 0.3, swing: 0.22,
      humanize: 0.2 },
    standardKit({
      kick: { tune: 0, decay: 0.35, snap: 0.65, level: 0.98 },
      snare: [SNARE, { tune: 4, decay: 0.16, noise: 0.7, tone: 0.7, level: 1, send: 0.2 }],
      hat: { decay: 0.035, tone: 0.7, level: 1, pan: -0.2 },
      open: { decay: 0.2, tone: 0.7, level: 0.68, pan: -0.2 },
      clap: [CLAP, { color: 0.4, level: 0.46, send: 0.25 }],
      rim: [RIM, { tune: 2, level: 0.78, pan: 0.3 }],
      tom: [CONGA, { tune: 5, decay: 0.3, level: 0.69, pan: 0.35 }],
      cymbal: [SHAKER, { decay: 0.12, color: 0.7, level: 0.6, pan: 0.2 }],
    }),
    lanePatch(6, { ratchet: 0.15 }),
    lfoHatTone(),
    { glue: 0.4, rvSize: 0.45, drMode: SOFT, drDrive: 0.01, volume: 0.9 }),
];
