// Factory presets of the "Trance & psy" category: trance, progressive,
// psytrance and its darker forms, goa and hardstyle. The psy kits carry the
// rolling bass line on the tom pad.
import {
  BELL, BONGO, CLAP, CONGA, CYMBAL, EUCLID, LFO1, LFO2, NO_CHOKE, RANDOM, RIM, SHAKER, SNARE, SOFT,
  TABLA, TOM, TRIANGLE, TUBE, UDU, WOOD, fillOf, grooveOf, lanePatch, lfoHatTone, modulate,
  padPatch, phraseOf, preset, psyTom, randomTune, standardKit, syncOf, waveOf,
} from "./builders.mjs";

export const trance = [
  // Big-room trance: off-beat open hat, clap in a long plate, snare rolls in
  // the fills of every eighth bar, a 16-bar build.
  preset("Uplifting Trance", "trance",
    { groove: grooveOf("Trance"), density: 0.7, complexity: 0.2, swing: 0, humanize: 0.1,
      fill: fillOf("every 8 bars"), evolve: 0.5, phrase: phraseOf("16 bars") },
    standardKit({
      kick: { tune: -1, decay: 0.45, tone: 0.55, snap: 0.7, bend: 0.3, level: 0.9 },
      snare: [CLAP, { color: 0.6, level: 0.5, send: 0.35 }],
      hat: { decay: 0.04, tone: 0.75, level: 0.75 },
      open: { decay: 0.22, tone: 0.75, level: 0.45 },
      clap: [SNARE, { tune: 3, decay: 0.18, level: 0.7, send: 0.3 }],
      rim: [RIM, { tune: 2, level: 0.59, pan: 0.3 }],
      tom: [TOM, { tune: 7, decay: 0.2, level: 0.55, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 2.5, tone: 0.7, level: 0.17, send: 0.4 }],
    }),
    lanePatch(5, { ratchet: 0.3 }),
    { l1Wave: waveOf("Sine"), l1Sync: syncOf("8 bars") },
    modulate(1, LFO1, "k4Tone", -0.2, 0.2),
    { glue: 0.45, rvSize: 0.75, rvLevel: 0.85, eqHigh: 2.5, drMode: SOFT, drDrive: 0.01,
      volume: 0.79 }),

  // Balearic dawn: trance on hand drums, conga and bongo swaying in the
  // stereo field, shaker for the hats, a soft ride into a wide room.
  preset("Ibiza Sunrise", "trance",
    { groove: grooveOf("Trance"), density: 0.62, complexity: 0.3, swing: 0.06, humanize: 0.3 },
    standardKit({
      kick: { tune: 0, decay: 0.4, tone: 0.5, snap: 0.55, level: 0.85 },
      snare: [CLAP, { color: 0.7, level: 0.45, send: 0.45 }],
      open: { decay: 0.2, tone: 0.6, level: 0.55, choke: NO_CHOKE },
      clap: [CONGA, { tune: 0, level: 0.75, pan: -0.35 }],
      rim: [BONGO, { tune: 5, level: 0.79, pan: 0.35 }],
      tom: [CONGA, { tune: 5, level: 0.55, pan: 0.25 }],
      cymbal: [CYMBAL, { decay: 3, tone: 0.5, level: 0.2, send: 0.5 }],
    }),
    padPatch(3, SHAKER, { decay: 0.08, level: 0.45, pan: -0.2 }),
    { l1Wave: waveOf("Smooth random"), l1Sync: syncOf("4 bars") },
    modulate(1, LFO1, "k5Pan", -0.1, 0.1),
    randomTune(5, 2),
    { glue: 0.35, rvSize: 0.8, rvDamp: 0.45, eqHigh: 1, volume: 0.52 }),

  // The galloping sixteenths: closed hats in threes against an off-beat open
  // hat, rim on every other sixteenth, a tom pickup at the end of each bar.
  preset("Trance Gallop", "trance",
    { groove: grooveOf("Trance gallop"), density: 0.72, complexity: 0.2, swing: 0, humanize: 0.08,
      fill: fillOf("every 4 bars"), evolve: 0.25 },
    standardKit({
      kick: { tune: -2, decay: 0.4, snap: 0.75, level: 0.9 },
      snare: [CLAP, { color: 0.5, level: 0.5, send: 0.3 }],
      hat: { decay: 0.035, tone: 0.8, level: 0.65 },
      open: { decay: 0.2, tone: 0.8, level: 0.4 },
      clap: [SNARE, { tune: 5, decay: 0.14, noise: 0.8, level: 0.7 }],
      rim: [RIM, { tune: 4, level: 0.49, pan: -0.3 }],
      tom: [TOM, { tune: 3, decay: 0.18, level: 0.68, pan: 0.3 }],
      cymbal: [CYMBAL, { decay: 2, tone: 0.75, level: 0.18 }],
    }),
    { drMode: SOFT, drDrive: 0.08, glue: 0.5, rvSize: 0.65, volume: 0.67 }),

  // Progressive after midnight: a deep kick, distant snare and clap, tribal
  // conga, hats opening and closing over 16 bars; long builds.
  preset("Progressive Night", "trance",
    { groove: grooveOf("Techno"), density: 0.62, complexity: 0.25, swing: 0.03, humanize: 0.15,
      evolve: 0.6, phrase: phraseOf("16 bars") },
    standardKit({
      kick: { tune: -3, decay: 0.5, tone: 0.4, snap: 0.55, level: 0.88 },
      snare: [SNARE, { tune: -2, decay: 0.3, noise: 0.8, tone: 0.35, level: 0.78, send: 0.5 }],
      hat: { decay: 0.04, tone: 0.5, level: 0.78 },
      open: { decay: 0.32, tone: 0.45, level: 0.68 },
      clap: [CLAP, { color: 0.7, level: 0.4, send: 0.5 }],
      rim: [RIM, { tune: -4, level: 0.58, send: 0.4, pan: 0.3 }],
      tom: [CONGA, { tune: -3, decay: 0.4, level: 0.4, pan: -0.4 }],
      cymbal: [CYMBAL, { decay: 3.5, tone: 0.4, level: 0.3 }],
    }),
    { l1Wave: waveOf("Sine"), l1Sync: syncOf("16 bars"), l2Wave: waveOf("Triangle"),
      l2Sync: syncOf("8 bars") },
    modulate(1, LFO1, "k3Tone", -0.35, 0.35),
    modulate(2, LFO2, "k4Decay", -0.1, 0.1),
    { glue: 0.4, rvSize: 0.8, rvDamp: 0.6, eqHigh: -1, volume: 0.59 }),

  // Psytrance in the woods: a tight kick, the rolling bass tom, wood knocks
  // that jump around the stereo field and bird calls on a high bell.
  preset("Psy Forest Floor", "trance",
    { groove: grooveOf("Psytrance"), density: 0.72, complexity: 0.3, swing: 0, humanize: 0.05 },
    standardKit({
      kick: { tune: -1, decay: 0.22, tone: 0.6, snap: 0.9, bend: 0.35, level: 0.9 },
      snare: [CLAP, { color: 0.4, level: 0.45, send: 0.3 }],
      hat: { decay: 0.03, tone: 0.85, level: 0.8 },
      open: { decay: 0.15, tone: 0.8, level: 0.46 },
      clap: [SNARE, { tune: 5, decay: 0.12, level: 0.56 }],
      rim: [WOOD, { tune: -5, level: 0.35, pan: -0.3 }],
      tom: psyTom({ level: 1 }),
      cymbal: [BELL, { tune: 19, decay: 0.15, level: 0.33, send: 0.4 }],
    }),
    lanePatch(8, { mode: EUCLID, hits: 3, rotate: 5, chance: 0.5 }),
    { l2Wave: waveOf("S&H"), l2Sync: syncOf("1/16") },
    modulate(1, LFO2, "k8Tune", -0.1, 0.1),
    modulate(2, RANDOM, "k6Pan", -0.15, 0.15),
    { glue: 0.5, rvSize: 0.6, rvDamp: 0.4, volume: 0.56 }),

  // The bass line up front: a low, long-ish rolling tom with strong accents
  // whose tone opens over each bar, the kick short to make room; tube drive.
  preset("Psy Rolling Bass", "trance",
    { groove: grooveOf("Psytrance"), density: 0.74, complexity: 0.2, swing: 0, humanize: 0.04,
      seed: 7 },
    standardKit({
      kick: { tune: -2, decay: 0.2, snap: 0.95, tone: 0.55, level: 0.95 },
      snare: [CLAP, { color: 0.3, level: 0.42 }],
      hat: { decay: 0.03, tone: 0.7, level: 0.81 },
      open: { decay: 0.16, tone: 0.7, level: 0.52 },
      clap: [RIM, { tune: 0, level: 0.51 }],
      rim: [SHAKER, { decay: 0.06, level: 0.65, pan: 0.3 }],
      tom: psyTom({ tune: -12, decay: 0.14, tone: 0.4, level: 0.92 }),
      cymbal: [CYMBAL, { decay: 1.5, level: 0.18 }],
    }),
    lanePatch(7, { accent: 0.9 }),
    { l1Wave: waveOf("Saw up"), l1Sync: syncOf("1 bar") },
    modulate(1, LFO1, "k7Tone", -0.1, 0.2),
    { drMode: TUBE, drDrive: 0.1, glue: 0.6, eqLow: 2, rvSize: 0.4, volume: 0.55 }),

  // Full-on in daylight: bright hats and open hat, triangle sparkle, the
  // rolling bass a little higher and brighter, air on the top.
  preset("Full-On Morning", "trance",
    { groove: grooveOf("Full-on psy"), density: 0.74, complexity: 0.25, swing: 0, humanize: 0.06 },
    standardKit({
      kick: { tune: 0, decay: 0.24, tone: 0.65, snap: 0.85, level: 0.9 },
      snare: [CLAP, { color: 0.5, level: 0.38, send: 0.3 }],
      hat: { decay: 0.04, tone: 0.9, level: 0.4 },
      open: { decay: 0.2, tone: 0.9, level: 0.28 },
      clap: [SNARE, { tune: 4, decay: 0.15, noise: 0.7, tone: 0.8, level: 0.63 }],
      rim: [TRIANGLE, { tune: 10, decay: 0.2, level: 0.25, pan: 0.35 }],
      tom: psyTom({ tune: -10, tone: 0.45, level: 0.85 }),
      cymbal: [CYMBAL, { decay: 1.8, tone: 0.85, level: 0.13 }],
    }),
    lfoHatTone(),
    { glue: 0.5, rvSize: 0.6, eqHigh: 3, drMode: SOFT, drDrive: 0.01, volume: 0.88 }),

  // Full-on with everything turning: the bass tone swept every bar, blips
  // jumping in pitch and rolling, hats filtered, the bus driven.
  preset("Full-On Twister", "trance",
    { groove: grooveOf("Full-on psy"), density: 0.76, complexity: 0.45, swing: 0, humanize: 0.06,
      seed: 23 },
    standardKit({
      kick: { tune: -1, decay: 0.22, tone: 0.6, snap: 0.9, level: 0.92 },
      snare: [SNARE, { tune: 2, decay: 0.16, noise: 0.8, tone: 0.75, level: 0.78 }],
      hat: { decay: 0.035, tone: 0.8, level: 0.57 },
      open: { decay: 0.18, tone: 0.8, level: 0.38 },
      clap: [CLAP, { color: 0.4, level: 0.33, send: 0.3 }],
      rim: [BELL, { tune: 7, decay: 0.08, level: 0.4, pan: 0.3 }],
      tom: psyTom({ tune: -11, decay: 0.13, level: 0.88 }),
      cymbal: [CYMBAL, { decay: 1.5, tone: 0.8, level: 0.15 }],
    }),
    lanePatch(6, { ratchet: 0.3 }),
    { l1Wave: waveOf("Triangle"), l1Sync: syncOf("1 bar"), l2Wave: waveOf("S&H"),
      l2Sync: syncOf("1/16") },
    modulate(1, LFO1, "k7Tone", -0.25, 0.25),
    modulate(2, LFO2, "k6Tune", -0.2, 0.2),
    modulate(3, LFO1, "k3Tone", 0.2, -0.2),
    { drMode: SOFT, drDrive: 0.15, glue: 0.55, rvSize: 0.55, volume: 0.61 }),

  // Dark psy in a swamp: a low, dark rolling bass, clap drowned in reverb,
  // udu bloops that bend and wobble, lows up and highs down.
  preset("Dark Psy Swamp", "trance",
    { groove: grooveOf("Dark psy"), density: 0.75, complexity: 0.35, swing: 0, humanize: 0.08 },
    standardKit({
      kick: { tune: -3, decay: 0.22, tone: 0.45, snap: 0.9, level: 0.92 },
      snare: [SNARE, { tune: -4, decay: 0.2, noise: 0.9, tone: 0.35, level: 0.82 }],
      hat: { decay: 0.025, tone: 0.6, color: 0.3, level: 0.85 },
      open: { decay: 0.16, tone: 0.5, level: 0.7 },
      clap: [CLAP, { color: 0.9, level: 0.35, send: 0.5 }],
      rim: [UDU, { tune: -5, decay: 0.2, bend: 0.8, level: 0.52, pan: -0.3 }],
      tom: psyTom({ tune: -16, tone: 0.22, decay: 0.11, level: 1 }),
      cymbal: [CYMBAL, { decay: 1.6, tone: 0.3, level: 0.35 }],
    }),
    { l2Wave: waveOf("Smooth random"), l2Sync: syncOf("1/4") },
    modulate(1, LFO2, "k6Bend", -0.15, 0.15),
    modulate(2, RANDOM, "k6Tune", -0.05, 0.05),
    { drMode: TUBE, drDrive: 0.15, glue: 0.55, eqLow: 1.5, eqHigh: -1.5, rvSize: 0.75, rvDamp: 0.8,
      volume: 0.53 }),

  // Night-time forest: cricket hats and triangle, wood clicks, chirps that
  // jump in pitch, a triangle drifting across the field, a deep reverb.
  preset("Night Forest", "trance",
    { groove: grooveOf("Dark psy"), density: 0.7, complexity: 0.4, swing: 0, humanize: 0.1, seed: 42 },
    standardKit({
      kick: { tune: -2, decay: 0.2, snap: 0.85, level: 0.9 },
      snare: [RIM, { tune: -6, level: 0.95, send: 0.35 }],
      hat: { decay: 0.02, tone: 0.75, level: 0.71 },
      open: { decay: 0.12, tone: 0.7, level: 0.64 },
      clap: [WOOD, { tune: 5, decay: 0.04, level: 1, pan: 0.3 }],
      rim: [TRIANGLE, { tune: 12, decay: 0.1, level: 0.26, send: 0.4 }],
      tom: psyTom({ tune: -13, tone: 0.28, level: 0.89 }),
      cymbal: [BELL, { tune: 24, decay: 0.08, level: 0.3, send: 0.5 }],
    }),
    lanePatch(8, { mode: EUCLID, hits: 5, rotate: 3, chance: 0.6 }),
    { l1Wave: waveOf("Smooth random"), l1Sync: syncOf("1 bar"), l2Wave: waveOf("S&H"),
      l2Sync: syncOf("1/16") },
    modulate(1, LFO2, "k8Tune", -0.1, 0.1),
    modulate(2, LFO1, "k6Pan", -0.25, 0.25),
    { glue: 0.5, rvSize: 0.85, rvDamp: 0.55, volume: 0.59 }),

  // Goa in a temple: tablas on the percussion parts, an off-beat bass tom, a
  // temple bell ringing into the hall and circling in pan.
  preset("Goa Temple", "trance",
    { groove: grooveOf("Goa"), density: 0.72, complexity: 0.3, swing: 0.02, humanize: 0.12 },
    standardKit({
      kick: { tune: -1, decay: 0.3, snap: 0.8, level: 0.9 },
      snare: [CLAP, { color: 0.5, level: 0.45, send: 0.3 }],
      hat: { decay: 0.04, tone: 0.7, level: 0.85 },
      open: { decay: 0.2, tone: 0.7, level: 0.5 },
      clap: [TABLA, { tune: 0, decay: 0.2, level: 0.45, pan: -0.3 }],
      rim: [TABLA, { tune: 7, decay: 0.1, level: 0.77, pan: 0.3 }],
      tom: psyTom({ tune: -12, decay: 0.16, level: 1 }),
      cymbal: [BELL, { tune: -5, decay: 1.5, color: 0.4, level: 0.21, send: 0.5 }],
    }),
    { l1Wave: waveOf("Sine"), l1Sync: syncOf("4 bars") },
    modulate(1, LFO1, "k8Pan", -0.2, 0.2),
    randomTune(5, 2),
    { glue: 0.45, rvSize: 0.7, volume: 0.54 }),

  // Hardstyle in an arena: a long, distorted, bending kick, a huge clap, the
  // off-beat open hat, everything in a big room.
  preset("Hardstyle Arena", "trance",
    { groove: grooveOf("Hardstyle"), density: 0.75, complexity: 0.2, swing: 0, humanize: 0.05,
      fill: fillOf("every 4 bars") },
    standardKit({
      kick: { tune: -5, decay: 0.6, tone: 0.75, snap: 1, noise: 0.3, bend: 0.7, level: 1 },
      snare: [SNARE, { tune: 2, decay: 0.15, level: 1 }],
      hat: { decay: 0.035, tone: 0.85, level: 1 },
      open: { decay: 0.18, tone: 0.85, level: 0.57 },
      clap: [CLAP, { color: 0.6, level: 0.5, send: 0.45 }],
      rim: [RIM, { tune: 0, level: 0.76, pan: 0.3 }],
      tom: [TOM, { tune: 5, decay: 0.15, level: 0.86, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 2.2, level: 0.25, send: 0.5 }],
    }),
    lanePatch(5, { ratchet: 0.2 }),
    { drMode: SOFT, drDrive: 0.55, glue: 0.55, eqLow: 1.5, rvSize: 0.8, rvLevel: 0.75, volume: 0.38 }),
];
