// Factory presets of the "Techno & electro" category: machine kits for
// electro, funk, techno, minimal and house.
import {
  BELL, BONGO, CLAP, CONGA, COWBELL, CRUSH, CYMBAL, EUCLID, FOLD, LFO1, LFO2, NO_CHOKE, RANDOM, RIM,
  SHAKER, SNARE, SOFT, STEPS, TOM, TRIANGLE, TUBE, WOOD, fillOf, grooveOf, lanePatch, lfoHatTone,
  modulate, padPatch, phraseOf, preset, randomTune, standardKit, syncOf, waveOf,
} from "./builders.mjs";

export const techno = [
  // Motor-city electro: a booming, bending kick, snappy snare, cowbell and a
  // low tom that zaps; the hats breathe over four bars.
  preset("Detroit Electro", "techno",
    { groove: grooveOf("Electro"), density: 0.7, complexity: 0.25, swing: 0.04, humanize: 0.12 },
    standardKit({
      kick: { tune: -4, decay: 0.65, tone: 0.35, snap: 0.45, bend: 0.4, level: 0.85 },
      snare: [SNARE, { tune: 1, decay: 0.2, noise: 0.55, tone: 0.65, snap: 0.5, level: 0.95 }],
      hat: { decay: 0.03, tone: 0.8, level: 0.75 },
      open: { decay: 0.22, tone: 0.75, level: 0.52 },
      clap: [CLAP, { color: 0.3, level: 0.45, send: 0.2 }],
      rim: [COWBELL, { tune: -1, decay: 0.2, color: 0.5, level: 0.73, pan: 0.25 }],
      tom: [TOM, { tune: -2, decay: 0.3, bend: 0.5, color: 0.3, level: 0.6, pan: -0.25 }],
      cymbal: [CYMBAL, { decay: 1.4, level: 0.2 }],
    }),
    lfoHatTone(),
    { glue: 0.4, rvSize: 0.45, eqHigh: 1, volume: 0.55 }),

  // Funk played by machines: clipped kick and snare, a wood-block click in a
  // Euclidean five and a bell blip on fixed steps, both jumping to a new pitch
  // every sixteenth, crushed to a grain.
  preset("Robot Funk", "techno",
    { groove: grooveOf("Funk"), density: 0.7, complexity: 0.35, swing: 0.1, humanize: 0.05 },
    standardKit({
      kick: { tune: 0, decay: 0.3, tone: 0.5, snap: 0.6, level: 0.75 },
      snare: [SNARE, { tune: 3, decay: 0.14, noise: 0.7, tone: 0.75, snap: 0.3, level: 0.7 }],
      hat: { decay: 0.035, tone: 0.85, level: 0.7 },
      open: { decay: 0.2, tone: 0.85, level: 0.57 },
      clap: [CLAP, { color: 0.2, level: 0.4 }],
      rim: [WOOD, { tune: -5, color: 0.8, level: 0.4, pan: 0.3 }],
      tom: [BELL, { tune: -12, decay: 0.12, color: 0.7, level: 0.51, pan: -0.3 }],
      cymbal: [COWBELL, { tune: 5, decay: 0.1, level: 0.7, pan: 0.15 }],
    }),
    lanePatch(6, { mode: EUCLID, hits: 5, rotate: 2 }),
    lanePatch(7, { mode: STEPS, steps: ".x..x.x...x..x.x", accent: 0.7 }),
    { l2Wave: waveOf("S&H"), l2Sync: syncOf("1/16") },
    modulate(1, LFO2, "k7Tune", -0.12, 0.12),
    modulate(2, LFO2, "k6Tune", 0.05, -0.05),
    { drMode: CRUSH, drDrive: 0.6, glue: 0.6, rvSize: 0.3, volume: 0.66 }),

  // A dark low-ceilinged room: the kick and clap sent into a long, heavily
  // damped reverb, dull hats, a faint ride, slow build.
  preset("Berlin Basement", "techno",
    { groove: grooveOf("Techno"), density: 0.66, complexity: 0.2, swing: 0, humanize: 0.1,
      evolve: 0.3, phrase: phraseOf("8 bars") },
    standardKit({
      kick: { tune: -4, decay: 0.55, tone: 0.35, snap: 0.6, bend: 0.25, level: 0.9, send: 0.3 },
      snare: [SNARE, { tune: -4, decay: 0.25, noise: 0.8, tone: 0.4, level: 0.58 }],
      hat: { decay: 0.035, tone: 0.6, level: 0.88, pan: -0.15 },
      open: { decay: 0.3, tone: 0.55, level: 0.58, pan: 0.15 },
      clap: [CLAP, { color: 0.6, level: 0.33, send: 0.45 }],
      rim: [RIM, { tune: -5, level: 0.35, send: 0.3, pan: 0.3 }],
      tom: [TOM, { tune: -5, decay: 0.3, level: 0.35, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 3, tone: 0.45, level: 0.25 }],
    }),
    { drMode: TUBE, drDrive: 0.12, glue: 0.5, eqLow: 1.5, eqHigh: -2, rvSize: 0.85, rvDamp: 0.75,
      volume: 0.49 }),

  // Driving warehouse techno: the open hat's length pulses over two bars,
  // a shaker part, clap on the backbeat, a snare once a bar; busier and
  // building over 16 bars.
  preset("Warehouse Pulse", "techno",
    { groove: grooveOf("Techno"), density: 0.75, complexity: 0.3, swing: 0.02, humanize: 0.15,
      evolve: 0.5, phrase: phraseOf("16 bars") },
    standardKit({
      kick: { tune: -1, decay: 0.42, snap: 0.7, bend: 0.2, level: 0.9 },
      snare: [SNARE, { tune: 0, decay: 0.15, level: 0.5 }],
      hat: { decay: 0.05, tone: 0.7, level: 0.62, pan: 0.2 },
      open: { decay: 0.35, tone: 0.65, level: 0.4, pan: 0.2 },
      clap: [CLAP, { color: 0.5, level: 0.6, send: 0.2 }],
      rim: [RIM, { tune: 2, level: 0.63, pan: -0.3 }],
      tom: [SHAKER, { decay: 0.09, level: 0.58, pan: -0.35 }],
      cymbal: [CYMBAL, { decay: 2, tone: 0.65, level: 0.22 }],
    }),
    { l1Wave: waveOf("Sine"), l1Sync: syncOf("2 bars") },
    modulate(1, LFO1, "k4Decay", -0.12, 0.08),
    { glue: 0.55, rvSize: 0.6, volume: 0.58 }),

  // Minimal built from clicks: a tight kick, a rim for a snare, very short
  // hats, wood and bongo ticks that wander in pan and pitch, little room.
  preset("Minimal Clicks", "techno",
    { groove: grooveOf("Minimal"), density: 0.65, complexity: 0.4, swing: 0.1, humanize: 0.1 },
    standardKit({
      kick: { tune: 2, decay: 0.25, tone: 0.55, snap: 0.9, level: 0.8 },
      snare: [RIM, { tune: 5, level: 0.65, pan: 0.1 }],
      hat: { decay: 0.02, tone: 0.95, level: 0.94 },
      open: { decay: 0.12, tone: 0.9, level: 0.51 },
      clap: [CLAP, { color: 0, decay: 0.1, level: 0.54 }],
      rim: [WOOD, { tune: 7, decay: 0.03, level: 0.9, pan: 0.4 }],
      tom: [BONGO, { tune: 9, decay: 0.05, level: 0.9, pan: -0.4 }],
      cymbal: [BELL, { tune: 12, decay: 0.1, level: 0.3 }],
    }),
    { l1Wave: waveOf("S&H"), l1Sync: syncOf("1/8") },
    modulate(1, RANDOM, "k6Pan", -0.15, 0.15),
    modulate(2, LFO1, "k7Tune", -0.06, 0.06),
    { glue: 0.3, rvSize: 0.25, volume: 0.72 }),

  // House in miniature: tiny clap, shaker for hats, ticks and tuned kalimba
  // blips that change note every beat; swung and sparse.
  preset("Micro House", "techno",
    { groove: grooveOf("House"), density: 0.6, complexity: 0.45, swing: 0.14, humanize: 0.3 },
    standardKit({
      kick: { tune: 0, decay: 0.32, tone: 0.45, snap: 0.5, level: 0.8 },
      snare: [CLAP, { color: 0.1, decay: 0.15, level: 0.48, send: 0.3 }],
      open: { decay: 0.1, tone: 0.5, level: 1, choke: NO_CHOKE },
      clap: [RIM, { tune: 12, level: 0.7 }],
      rim: [WOOD, { tune: 3, decay: 0.04, level: 1, pan: 0.3 }],
      tom: [BELL, { tune: 0, decay: 0.25, color: 0.25, level: 0.3, pan: -0.25 }],
      cymbal: [TRIANGLE, { tune: 5, decay: 0.4, level: 0.28 }],
    }),
    padPatch(3, SHAKER, { decay: 0.04, level: 0.51 }),
    { l1Wave: waveOf("S&H"), l1Sync: syncOf("1/4") },
    modulate(1, LFO1, "k7Tune", -0.1, 0.1),
    randomTune(6, 2),
    { glue: 0.35, rvSize: 0.35, rvDamp: 0.6, eqHigh: -1, volume: 0.77 }),

  // Peak-time hard techno: a saturated kick, sixteenth hats, off-beat open
  // hat, clap and snare together; the bus driven hard, fills every two bars.
  preset("Hard Techno Rave", "techno",
    { groove: grooveOf("Hard techno"), density: 0.82, complexity: 0.25, swing: 0, humanize: 0.08,
      fill: fillOf("every 2 bars"), evolve: 0.3 },
    standardKit({
      kick: { tune: -2, decay: 0.32, tone: 0.6, snap: 0.95, noise: 0.35, bend: 0.45, level: 0.95 },
      snare: [CLAP, { color: 0.3, level: 0.45 }],
      hat: { decay: 0.04, tone: 0.85, level: 0.56 },
      open: { decay: 0.2, tone: 0.8, level: 0.4 },
      clap: [SNARE, { tune: 2, decay: 0.14, noise: 0.9, tone: 0.8, level: 0.6 }],
      rim: [RIM, { tune: -3, level: 0.55, pan: 0.3 }],
      tom: [TOM, { tune: -4, decay: 0.15, noise: 0.5, level: 0.7, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 1, level: 0.22 }],
    }),
    { drMode: SOFT, drDrive: 0.4, glue: 0.6, rvSize: 0.5, volume: 0.5 }),

  // Industrial breaks on metal: a clanging cowbell for the open hat, a
  // steel-plate bell for the rim, hard snare, all through the wave folder.
  preset("Industrial Steel", "techno",
    { groove: grooveOf("Breakbeat"), density: 0.72, complexity: 0.3, swing: 0, humanize: 0.1 },
    standardKit({
      kick: { tune: -3, decay: 0.35, snap: 0.9, noise: 0.5, level: 0.9 },
      snare: [SNARE, { tune: -1, decay: 0.2, noise: 0.9, tone: 0.85, snap: 1, level: 0.5 }],
      hat: { decay: 0.04, tone: 1, color: 0.9, level: 0.48, choke: NO_CHOKE },
      clap: [CLAP, { color: 0.2, level: 0.4 }],
      rim: [BELL, { tune: -7, decay: 0.3, color: 0.95, level: 0.35, pan: 0.3 }],
      tom: [TOM, { tune: -6, decay: 0.2, noise: 0.7, level: 0.6, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 1, color: 0.9, level: 0.22 }],
    }),
    padPatch(4, COWBELL, { tune: -10, decay: 0.4, color: 0.9, level: 0.42, pan: -0.2 }),
    modulate(1, RANDOM, "k4Tune", -0.05, 0.05),
    { drMode: FOLD, drDrive: 0.3, glue: 0.55, rvSize: 0.55, rvDamp: 0.2, volume: 0.5 }),

  // Tech house: swung sixteenth hats, a rim figure, a conga line that drifts
  // in pitch, clap on the backbeat.
  preset("Tech House Groove", "techno",
    { groove: grooveOf("Tech house"), density: 0.7, complexity: 0.3, swing: 0.12, humanize: 0.2 },
    standardKit({
      kick: { tune: -1, decay: 0.4, tone: 0.5, snap: 0.6, level: 0.88 },
      snare: [SNARE, { tune: 0, decay: 0.18, level: 0.77 }],
      hat: { decay: 0.035, tone: 0.7, level: 0.82, pan: 0.15 },
      open: { decay: 0.24, tone: 0.65, level: 0.51, pan: 0.15 },
      clap: [CLAP, { color: 0.5, level: 0.5, send: 0.2 }],
      rim: [RIM, { tune: 0, level: 0.59, pan: -0.25 }],
      tom: [CONGA, { tune: 2, level: 0.58, pan: 0.3 }],
      cymbal: [CYMBAL, { decay: 2.2, tone: 0.6, level: 0.2 }],
    }),
    lfoHatTone(),
    randomTune(7, 2),
    { glue: 0.45, rvSize: 0.4, drMode: SOFT, drDrive: 0.008, volume: 0.88 }),

  // Tech house on shakers: two shakers in place of hats (one long, one
  // short), a third in a Euclidean seven, clap and rim.
  preset("Shaker Tech", "techno",
    { groove: grooveOf("Tech house"), density: 0.68, complexity: 0.25, swing: 0.16, humanize: 0.3 },
    standardKit({
      kick: { tune: -2, decay: 0.38, snap: 0.65, level: 0.88 },
      snare: [RIM, { tune: -4, level: 0.8, pan: 0.1 }],
      clap: [CLAP, { color: 0.65, level: 0.45, send: 0.25 }],
      rim: [WOOD, { tune: -3, level: 0.48, pan: 0.35 }],
      tom: [SHAKER, { decay: 0.1, color: 0.2, level: 0.66, pan: -0.4 }],
      cymbal: [CYMBAL, { decay: 1.6, tone: 0.5, level: 0.29 }],
    }),
    padPatch(3, SHAKER, { decay: 0.06, color: 0.5, level: 0.46, pan: 0.15 }),
    padPatch(4, SHAKER, { decay: 0.15, color: 0.8, level: 0.45, pan: 0.3 }),
    lanePatch(7, { mode: EUCLID, hits: 7, rotate: 2, accent: 0.8 }),
    { glue: 0.4, rvSize: 0.45, volume: 0.59 }),
];
