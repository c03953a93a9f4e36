// Factory presets of the "Hip-hop & trap" category: boom bap and lo-fi,
// modern hip-hop, trap, drill and phonk.
import {
  CLAP, COWBELL, CRUSH, CYMBAL, EUCLID, LFO1, RANDOM, RIM, SHAKER, SNARE, SOFT, STEPS, TOM, TUBE,
  fillOf, grooveOf, lanePatch, lfoHatTone, modulate, padPatch, preset, rateOf, standardKit, syncOf,
  waveOf,
} from "./builders.mjs";

export const hiphop = [
  // Boom bap as the sampler kids made it: fat snare with a clap under it,
  // dusty hats, deep swing, a grainy bus and rolled-off top.
  preset("Golden Era", "hiphop",
    { groove: grooveOf("Boom bap"), density: 0.65, complexity: 0.25, swing: 0.18, humanize: 0.35 },
    standardKit({
      kick: { tune: -2, decay: 0.35, tone: 0.45, snap: 0.6, level: 0.7 },
      snare: [SNARE, { tune: 1, decay: 0.22, noise: 0.65, tone: 0.55, snap: 0.7, level: 0.55 }],
      hat: { decay: 0.05, tone: 0.5, level: 0.9 },
      open: { decay: 0.25, tone: 0.5, level: 0.75 },
      clap: [CLAP, { color: 0.3, level: 0.3 }],
      rim: [RIM, { tune: -2, level: 0.64, pan: 0.25 }],
      tom: [TOM, { tune: -2, decay: 0.3, level: 0.55, pan: -0.25 }],
      cymbal: [CYMBAL, { decay: 1.6, tone: 0.45, level: 0.29 }],
    }),
    { drMode: CRUSH, drDrive: 0.2, eqHigh: -1, glue: 0.5, rvSize: 0.3, volume: 0.83 }),

  // Today's hip-hop: a long 808 kick, clap and snare layered, crisp hats
  // with the odd roll, lows lifted.
  preset("Modern Hip-Hop", "hiphop",
    { groove: grooveOf("Hip-hop"), density: 0.66, complexity: 0.25, swing: 0.05, humanize: 0.15 },
    standardKit({
      kick: { tune: -4, decay: 0.7, tone: 0.4, snap: 0.55, bend: 0.3, level: 0.85 },
      snare: [CLAP, { color: 0.4, level: 0.55, send: 0.2 }],
      hat: { decay: 0.03, tone: 0.8, level: 0.95 },
      open: { decay: 0.2, tone: 0.75, level: 0.68 },
      clap: [SNARE, { tune: 3, decay: 0.15, noise: 0.75, tone: 0.7, level: 0.8 }],
      rim: [RIM, { tune: 2, level: 0.6, pan: 0.3 }],
      tom: [TOM, { tune: -3, decay: 0.35, level: 0.5, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 1.8, level: 0.25 }],
    }),
    lanePatch(3, { ratchet: 0.15 }),
    { glue: 0.5, eqLow: 2, rvSize: 0.4, volume: 0.49 }),

  // West-coast bounce on the funk groove: a round, bending kick, handclap
  // on the backbeat, tambourine-like shaker, lazy swing and breathing hats.
  preset("West Coast Bounce", "hiphop",
    { groove: grooveOf("Funk"), density: 0.68, complexity: 0.22, swing: 0.14, humanize: 0.25 },
    standardKit({
      kick: { tune: -3, decay: 0.5, tone: 0.4, snap: 0.5, bend: 0.3, level: 0.85 },
      snare: [CLAP, { color: 0.5, level: 0.4, send: 0.3 }],
      hat: { decay: 0.045, tone: 0.65, level: 0.64, pan: 0.2 },
      open: { decay: 0.25, tone: 0.6, level: 0.66, pan: 0.2 },
      clap: [SNARE, { tune: 0, decay: 0.18, level: 0.8 }],
      rim: [RIM, { tune: 1, level: 0.63, pan: -0.25 }],
      tom: [SHAKER, { decay: 0.12, color: 0.7, level: 0.62, pan: 0.35 }],
      cymbal: [CYMBAL, { decay: 2, tone: 0.55, level: 0.2 }],
    }),
    lfoHatTone(),
    { glue: 0.45, rvSize: 0.45, volume: 0.65 }),

  // Lo-fi beats to study to: soft, dark, lazily swung, bit-crushed and
  // rolled off, the snare's tone wandering like worn tape.
  preset("Lo-Fi Study", "hiphop",
    { groove: grooveOf("Lo-fi hip-hop"), density: 0.64, complexity: 0.2, swing: 0.2, humanize: 0.45 },
    standardKit({
      kick: { tune: -3, decay: 0.3, tone: 0.25, snap: 0.3, level: 0.8 },
      snare: [SNARE, { tune: -2, decay: 0.22, noise: 0.6, tone: 0.25, snap: 0.3, level: 0.7 }],
      hat: { decay: 0.05, tone: 0.3, level: 1 },
      open: { decay: 0.3, tone: 0.3, level: 1 },
      clap: [RIM, { tune: -5, tone: 0.3, level: 0.73 }],
      rim: [RIM, { tune: -3, tone: 0.3, level: 0.7, pan: 0.25 }],
      tom: [SHAKER, { decay: 0.15, color: 0.4, level: 0.71, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 2, tone: 0.2, level: 0.6 }],
    }),
    { l1Wave: waveOf("Smooth random"), l1Sync: syncOf("1 bar") },
    modulate(1, LFO1, "k2Tone", -0.1, 0.1),
    { drMode: CRUSH, drDrive: 0.2, eqHigh: -3, eqLow: 1, glue: 0.45, rvSize: 0.4, rvDamp: 0.8,
      volume: 0.82 }),

  // A rainy afternoon on a worn cassette: rain on a long shaker, a soft ride,
  // the kick wavering in pitch, tube-warm and very dark.
  preset("Rainy Tape", "hiphop",
    { groove: grooveOf("Lo-fi hip-hop"), density: 0.6, complexity: 0.15, swing: 0.16, humanize: 0.5,
      seed: 9 },
    standardKit({
      kick: { tune: -4, decay: 0.4, tone: 0.2, snap: 0.2, level: 0.8 },
      snare: [SNARE, { tune: -4, decay: 0.3, noise: 0.7, tone: 0.2, snap: 0.2, level: 1, send: 0.3 }],
      clap: [CLAP, { color: 0.6, level: 0.4, send: 0.35 }],
      rim: [RIM, { tune: -5, tone: 0.2, level: 0.78, pan: -0.25 }],
      tom: [TOM, { tune: -5, decay: 0.4, tone: 0.2, level: 0.45, pan: 0.3 }],
      cymbal: [CYMBAL, { decay: 3, tone: 0.15, level: 0.6 }],
    }),
    padPatch(3, SHAKER, { decay: 0.3, color: 0.9, level: 0.39, pan: 0.2 }),
    padPatch(4, SHAKER, { decay: 0.5, color: 0.95, level: 0.42, pan: -0.3, send: 0.4 }),
    { l1Wave: waveOf("Sine"), l1Sync: syncOf("free (Hz)"), l1Rate: 0.3 },
    modulate(1, LFO1, "k1Tune", -0.006, 0.006),
    modulate(2, RANDOM, "k2Tune", -0.005, 0.005),
    { drMode: TUBE, drDrive: 0.1, eqHigh: -5, glue: 0.4, rvSize: 0.6, rvDamp: 0.9, volume: 0.6 }),

  // Atlanta trap: a deep, long 808, cracking snare with clap, hats that roll
  // now and then, an 808 tom.
  preset("Atlanta Trap", "hiphop",
    { groove: grooveOf("Trap"), density: 0.7, complexity: 0.35, swing: 0, humanize: 0.1 },
    standardKit({
      kick: { tune: -6, decay: 1.6, tone: 0.35, snap: 0.45, bend: 0.25, level: 0.85 },
      snare: [SNARE, { tune: 4, decay: 0.16, noise: 0.85, tone: 0.8, snap: 0.8, level: 1 }],
      hat: { decay: 0.025, tone: 0.9, level: 0.78 },
      open: { decay: 0.2, tone: 0.85, level: 0.7 },
      clap: [CLAP, { color: 0.2, level: 0.58 }],
      rim: [RIM, { tune: 3, level: 0.8, pan: 0.3 }],
      tom: [TOM, { tune: -4, decay: 0.45, bend: 0.2, tone: 0.4, level: 0.7, pan: -0.25 }],
      cymbal: [CYMBAL, { decay: 1.8, level: 0.3 }],
    }),
    lanePatch(3, { ratchet: 0.4 }),
    { glue: 0.5, eqLow: 2, rvSize: 0.35, drMode: SOFT, drDrive: 0.01, volume: 0.65 }),

  // Trap on a triplet grid: twelve steps of eighth triplets to the bar,
  // programmed step by step, hats rolling in threes.
  preset("Trap Triplets", "hiphop",
    { rate: rateOf("1/8 T"), length: 12, density: 0.7, complexity: 0.2, swing: 0, humanize: 0.1 },
    standardKit({
      kick: { tune: -5, decay: 1.2, tone: 0.35, snap: 0.5, bend: 0.3, level: 0.85 },
      snare: [SNARE, { tune: 5, decay: 0.15, noise: 0.8, tone: 0.8, snap: 0.8, level: 1 }],
      hat: { decay: 0.025, tone: 0.9, level: 0.85 },
      open: { decay: 0.18, tone: 0.85, level: 0.71 },
      clap: [CLAP, { color: 0.3, level: 0.59 }],
      rim: [RIM, { tune: 6, level: 0.64, pan: 0.35 }],
      tom: [TOM, { tune: -7, decay: 0.4, bend: 0.35, tone: 0.35, level: 0.75, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 1.5, level: 0.27 }],
    }),
    lanePatch(1, { mode: STEPS, steps: "x....x..x......." }),
    lanePatch(2, { mode: STEPS, steps: "......x.........", accent: 0.9 }),
    lanePatch(3, { mode: STEPS, steps: "xxxxx.xxxxx.....", accent: 0.9, ratchet: 0.35 }),
    lanePatch(4, { mode: STEPS, steps: ".....x.....x...." }),
    lanePatch(5, { mode: STEPS, steps: "......x.........", chance: 0.8 }),
    lanePatch(6, { mode: EUCLID, hits: 5, rotate: 1, chance: 0.7 }),
    lanePatch(7, { mode: STEPS, steps: "...x......x.....", chance: 0.75 }),
    lanePatch(8, { mode: STEPS, steps: "x..............." }),
    { glue: 0.5, eqLow: 2, rvSize: 0.35, drMode: SOFT, drDrive: 0.01, volume: 0.74 }),

  // London drill: the sliding 808 jumps to a new note each bar, snapping
  // snare late in the bar, skittering hats and rims.
  preset("UK Drill", "hiphop",
    { groove: grooveOf("Drill"), density: 0.72, complexity: 0.3, swing: 0.04, humanize: 0.1 },
    standardKit({
      kick: { tune: -5, decay: 1.2, tone: 0.4, snap: 0.5, bend: 0.45, level: 0.85 },
      snare: [SNARE, { tune: 3, decay: 0.14, noise: 0.8, tone: 0.85, snap: 0.9, level: 0.99 }],
      hat: { decay: 0.025, tone: 0.9, level: 0.9 },
      open: { decay: 0.18, tone: 0.85, level: 0.7 },
      clap: [CLAP, { color: 0.25, level: 0.59 }],
      rim: [RIM, { tune: 5, level: 0.79, pan: 0.3 }],
      tom: [TOM, { tune: -7, decay: 0.5, tone: 0.35, level: 0.7, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 1.6, level: 0.33 }],
    }),
    lanePatch(3, { ratchet: 0.3 }),
    { l1Wave: waveOf("S&H"), l1Sync: syncOf("1 bar") },
    modulate(1, LFO1, "k1Tune", -0.06, 0.06),
    { glue: 0.5, eqLow: 1.5, rvSize: 0.35, drMode: SOFT, drDrive: 0.01, volume: 0.64 }),

  // New York drill: the 808 glides slowly into each note, hits pushed by a
  // warm drive, new notes on every half bar, heavy accents on the kick.
  preset("NY Drill Slide", "hiphop",
    { groove: grooveOf("Drill"), density: 0.7, complexity: 0.25, swing: 0.06, humanize: 0.12, seed: 5 },
    standardKit({
      kick: { tune: -7, decay: 1.5, tone: 0.45, snap: 0.45, bend: 0.6, color: 0.9, level: 0.85 },
      snare: [SNARE, { tune: 1, decay: 0.16, noise: 0.8, tone: 0.75, snap: 0.8, level: 1 }],
      hat: { decay: 0.03, tone: 0.85, level: 0.9 },
      open: { decay: 0.2, tone: 0.8, level: 0.8 },
      clap: [CLAP, { color: 0.45, level: 0.77, send: 0.2 }],
      rim: [RIM, { tune: 2, level: 0.8, pan: -0.3 }],
      tom: [TOM, { tune: -3, decay: 0.3, bend: 0.5, level: 0.8, pan: 0.3 }],
      cymbal: [CYMBAL, { decay: 1.8, level: 0.37 }],
    }),
    lanePatch(1, { accent: 0.9 }),
    { l1Wave: waveOf("S&H"), l1Sync: syncOf("1/2") },
    modulate(1, LFO1, "k1Tune", -0.08, 0.08),
    { drMode: TUBE, drDrive: 0.1, glue: 0.5, eqLow: 3, rvSize: 0.35, volume: 0.36 }),

  // Memphis phonk: the cowbell melody switching between two notes, a
  // grainy tape-crushed bus, dull top.
  preset("Memphis Phonk", "hiphop",
    { groove: grooveOf("Phonk"), density: 0.7, complexity: 0.2, swing: 0.08, humanize: 0.2 },
    standardKit({
      kick: { tune: -4, decay: 0.7, tone: 0.45, snap: 0.5, bend: 0.3, level: 0.85 },
      snare: [SNARE, { tune: 2, decay: 0.18, noise: 0.7, tone: 0.6, level: 0.75 }],
      hat: { decay: 0.04, tone: 0.6, level: 0.75 },
      open: { decay: 0.22, tone: 0.55, level: 0.8 },
      clap: [CLAP, { color: 0.5, level: 0.45 }],
      rim: [RIM, { tune: -1, level: 0.76, pan: 0.3 }],
      tom: [TOM, { tune: -4, decay: 0.3, level: 0.5, pan: -0.3 }],
      cymbal: [COWBELL, { tune: 0, decay: 0.25, color: 0.55, level: 0.81, pan: 0.1 }],
    }),
    { l1Wave: waveOf("Square"), l1Sync: syncOf("1/4") },
    modulate(1, LFO1, "k8Tune", 0, 0.1042),
    { drMode: CRUSH, drDrive: 0.25, eqHigh: -2, glue: 0.5, rvSize: 0.35, volume: 0.61 }),

  // Drift phonk: a distorted 808, the cowbell riding high in a little room
  // and stepping around its note, rolling hats, everything pushed.
  preset("Drift Phonk", "hiphop",
    { groove: grooveOf("Phonk"), density: 0.78, complexity: 0.3, swing: 0.04, humanize: 0.12,
      fill: fillOf("every 2 bars") },
    standardKit({
      kick: { tune: -5, decay: 1, tone: 0.55, snap: 0.7, bend: 0.4, level: 0.9 },
      snare: [SNARE, { tune: 3, decay: 0.15, noise: 0.85, tone: 0.8, level: 1 }],
      hat: { decay: 0.03, tone: 0.85, level: 0.9 },
      open: { decay: 0.18, tone: 0.8, level: 0.66 },
      clap: [CLAP, { color: 0.3, level: 0.5 }],
      rim: [RIM, { tune: 4, level: 0.62, pan: -0.3 }],
      tom: [TOM, { tune: -2, decay: 0.25, level: 0.6, pan: 0.3 }],
      cymbal: [COWBELL, { tune: 5, decay: 0.35, color: 0.7, level: 0.72, send: 0.3 }],
    }),
    lanePatch(3, { ratchet: 0.2 }),
    { l1Wave: waveOf("Square"), l1Sync: syncOf("1/2") },
    modulate(1, LFO1, "k8Tune", -0.0625, 0.0625),
    { drMode: SOFT, drDrive: 0.5, glue: 0.6, eqLow: 2, rvSize: 0.3, volume: 0.38 }),
];
