// Factory presets of the "Industrial & Schranz" category: driven kits, metal
// and noise, step-programmed loops.
import {
  BELL, CLAP, COWBELL, CYMBAL, EUCLID, FOLD, HARD, LFO1, LFO2, NO_CHOKE, OFF, RANDOM, RIM, SHAKER,
  SNARE, STEPS, TAIKO, TOM, TRIANGLE, TUBE, VELOCITY, fillOf, grooveOf, lanePatch, modulate,
  padPatch, phraseOf, preset, standardKit, syncOf, waveOf,
} from "./builders.mjs";

export const industrial = [
  // Schranz as a loop run through a grinder: a hard-clipped bus, a filter
  // sweep on the hats every bar, metal grinding in pitch on the rim pad.
  preset("Schranz Loop Grinder", "industrial",
    { groove: grooveOf("Hard techno"), density: 0.85, complexity: 0.35, swing: 0, humanize: 0.05,
      fill: fillOf("every 2 bars"), evolve: 0.35 },
    standardKit({
      kick: { tune: -4, decay: 0.3, snap: 1, bend: 0.5, noise: 0.5, level: 0.95 },
      snare: [SNARE, { tune: -2, decay: 0.1, noise: 1, tone: 0.9, snap: 1, level: 0.55 }],
      hat: { decay: 0.03, tone: 0.95, level: 0.4 },
      open: { decay: 0.12, tone: 0.9, level: 0.31 },
      clap: [CLAP, { color: 0.1, level: 0.35 }],
      rim: [COWBELL, { tune: -9, decay: 0.15, color: 0.05, level: 0.6, pan: 0.25 }],
      tom: [TOM, { tune: 1, decay: 0.08, noise: 0.7, level: 0.7, pan: -0.25 }],
      cymbal: [CYMBAL, { decay: 0.6, tone: 0.9, level: 0.13 }],
    }),
    lanePatch(3, { ratchet: 0.2 }),
    { l1Wave: waveOf("Saw up"), l1Sync: syncOf("1 bar"), l2Wave: waveOf("S&H"),
      l2Sync: syncOf("1/16") },
    modulate(1, LFO1, "k3Tone", -0.3, 0.1),
    modulate(2, LFO2, "k6Tune", -0.06, 0.06),
    { drMode: HARD, drDrive: 0.6, glue: 0.75, rvSize: 0.3, eqLow: -1, eqHigh: 1.5, volume: 0.52 }),

  // The hammer: every lane a fixed step loop, hats skipping where the open
  // hat falls, a clipped bus and heavy glue.
  preset("Schranz Hammer", "industrial",
    { density: 0.8, glue: 0.7, drDrive: 0.7, drMode: HARD, rvSize: 0.35 },
    standardKit({
      kick: { tune: -5, decay: 0.28, snap: 1, bend: 0.55, noise: 0.4, level: 0.95 },
      snare: [SNARE, { decay: 0.12, noise: 0.95, tone: 0.75, snap: 0.9, level: 0.5 }],
      hat: { decay: 0.03, tone: 0.9, level: 0.42 },
      open: { decay: 0.14, tone: 0.85, level: 0.5 },
      clap: [CLAP, { color: 0.15, level: 0.5 }],
      rim: [COWBELL, { color: 0.05, tune: -7, decay: 0.2, level: 0.42 }],
      tom: [TOM, { tune: 3, decay: 0.1, noise: 0.6, level: 0.45 }],
    }),
    lanePatch(1, { mode: STEPS, steps: "x...x...x...x..." }),
    lanePatch(2, { mode: STEPS, steps: "....x.......x..x", accent: 0.8 }),
    lanePatch(3, { mode: STEPS, steps: "xx.xxx.xxx.xxx.x", accent: 0.9 }),
    lanePatch(4, { mode: STEPS, steps: "..x...x...x...x." }),
    lanePatch(5, { mode: STEPS, steps: "......x.......x." }),
    lanePatch(6, { mode: STEPS, steps: ".x.x.xx..x.x.xx." }),
    lanePatch(7, { mode: STEPS, steps: "xxx.xxx.xxx.xxx.", accent: 0.85 }),
    lanePatch(8, { mode: OFF })),

  // A concrete bunker: a low kick and taiko sent into a huge dark reverb,
  // lows lifted and highs cut, tube drive.
  preset("Bunker Rumble", "industrial",
    { groove: grooveOf("Techno"), density: 0.7, complexity: 0.2, swing: 0, humanize: 0.1 },
    standardKit({
      kick: { tune: -6, decay: 0.7, tone: 0.3, snap: 0.7, bend: 0.35, noise: 0.2, level: 0.9, send: 0.45 },
      snare: [SNARE, { tune: -6, decay: 0.3, tone: 0.3, noise: 0.9, level: 0.7, send: 0.5 }],
      hat: { decay: 0.04, tone: 0.55, level: 0.75 },
      open: { decay: 0.25, tone: 0.5, level: 0.7 },
      clap: [CLAP, { color: 0.8, level: 0.55, send: 0.6 }],
      rim: [RIM, { tune: -8, level: 0.6, send: 0.4, pan: 0.3 }],
      tom: [TAIKO, { tune: -4, decay: 0.6, level: 0.7, send: 0.4, pan: -0.2 }],
      cymbal: [CYMBAL, { decay: 3, tone: 0.3, level: 0.35 }],
    }),
    { drMode: TUBE, drDrive: 0.2, glue: 0.55, eqLow: 3, eqHigh: -3, rvSize: 0.92, rvDamp: 0.85,
      rvLevel: 0.9, volume: 0.3 }),

  // Tribal toms turned into stabs: short, noisy toms that roll, a hard kick,
  // the bus clipped; fills every two bars.
  preset("Tom Stab Rampage", "industrial",
    { groove: grooveOf("Tribal toms"), density: 0.8, complexity: 0.3, swing: 0, humanize: 0.12,
      fill: fillOf("every 2 bars") },
    standardKit({
      kick: { tune: -3, decay: 0.35, snap: 0.9, level: 0.9 },
      snare: [TOM, { tune: 5, decay: 0.18, snap: 0.9, noise: 0.5, level: 0.55, pan: 0.2 }],
      hat: { decay: 0.035, tone: 0.8, level: 0.55 },
      open: { decay: 0.16, tone: 0.75, level: 0.5 },
      clap: [TOM, { tune: 0, decay: 0.2, snap: 0.8, noise: 0.5, level: 0.55, pan: -0.2 }],
      rim: [RIM, { tune: -2, level: 0.35, pan: 0.35 }],
      tom: [TOM, { tune: -5, decay: 0.25, snap: 0.8, noise: 0.5, level: 0.55, pan: -0.35 }],
      cymbal: [CYMBAL, { decay: 0.9, tone: 0.8, level: 0.2 }],
    }),
    lanePatch(5, { ratchet: 0.25 }),
    lanePatch(7, { ratchet: 0.2 }),
    modulate(1, RANDOM, "k5Tune", -0.04, 0.04),
    { drMode: HARD, drDrive: 0.35, glue: 0.65, rvSize: 0.45, volume: 0.5 }),

  // A kick like a rusted boiler: noisy, long bend, folded; rusty hats and a
  // pipe clank; the harder the hit, the deeper the kick's sweep.
  preset("Rusted Factory Kick", "industrial",
    { groove: grooveOf("Hard techno"), density: 0.78, complexity: 0.2, swing: 0, humanize: 0.1 },
    standardKit({
      kick: { tune: -3, decay: 0.45, tone: 0.7, snap: 0.95, noise: 0.6, bend: 0.6, color: 0.3, level: 1 },
      snare: [CLAP, { color: 0.25, level: 0.62 }],
      hat: { decay: 0.035, tone: 0.7, color: 0.2, level: 0.7 },
      open: { decay: 0.18, tone: 0.6, color: 0.15, level: 0.6 },
      clap: [SNARE, { tune: -5, decay: 0.15, noise: 0.95, tone: 0.45, level: 0.8 }],
      rim: [COWBELL, { tune: -14, decay: 0.25, color: 0.1, level: 0.6, pan: 0.3 }],
      tom: [TOM, { tune: -9, decay: 0.12, noise: 0.9, level: 0.7, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 0.8, tone: 0.4, color: 0.1, level: 0.35 }],
    }),
    modulate(1, VELOCITY, "k1Bend", 0, 0.1),
    { drMode: FOLD, drDrive: 0.45, glue: 0.6, eqLow: 2, rvSize: 0.5, rvDamp: 0.6, volume: 0.42 }),

  // Body music on the march: kick on the quarters and snare on two and four
  // as fixed steps, an off-beat sixteenth bass tom, the rest of the kit on
  // the electro groove; machine-tight.
  preset("EBM Machine March", "industrial",
    { groove: grooveOf("Electro"), density: 0.7, complexity: 0.15, swing: 0, humanize: 0.05 },
    standardKit({
      kick: { tune: -2, decay: 0.3, tone: 0.5, snap: 0.8, level: 0.9 },
      snare: [SNARE, { tune: -3, decay: 0.22, noise: 0.85, tone: 0.55, snap: 0.7, level: 0.69, send: 0.35 }],
      hat: { decay: 0.03, tone: 0.75, level: 0.66 },
      open: { decay: 0.18, tone: 0.7, level: 0.51 },
      clap: [CLAP, { color: 0.2, level: 0.4, send: 0.4 }],
      rim: [RIM, { tune: 3, level: 0.47, pan: 0.3 }],
      tom: [TOM, { tune: -12, decay: 0.1, tone: 0.35, snap: 0.4, noise: 0, bend: 0.1, level: 0.84 }],
      cymbal: [CYMBAL, { decay: 1.2, level: 0.18 }],
    }),
    lanePatch(1, { mode: STEPS, steps: "x...x...x...x..." }),
    lanePatch(2, { mode: STEPS, steps: "....x.......x...", accent: 0.9 }),
    lanePatch(7, { mode: STEPS, steps: ".x.x.x.x.x.x.x.x", accent: 0.3 }),
    { drMode: TUBE, drDrive: 0.25, glue: 0.6, rvSize: 0.55, volume: 0.56 }),

  // A foundry floor: clanging cowbells, an anvil bell and a triangle struck in
  // Euclidean patterns over a techno kick, with a ringing, undamped room.
  preset("Clang Foundry", "industrial",
    { groove: grooveOf("Techno"), density: 0.75, complexity: 0.2, swing: 0, humanize: 0.15 },
    standardKit({
      kick: { tune: -2, decay: 0.35, snap: 0.85, level: 0.9 },
      snare: [SNARE, { tune: 2, decay: 0.15, noise: 0.85, tone: 0.9, level: 0.55 }],
      hat: { decay: 0.03, tone: 0.9, color: 0.85, level: 0.52, choke: NO_CHOKE },
      clap: [BELL, { tune: -10, decay: 0.6, color: 0.9, level: 0.25, pan: -0.3, send: 0.3 }],
      rim: [TRIANGLE, { tune: -5, decay: 0.5, level: 0.24, pan: 0.4 }],
      tom: [COWBELL, { tune: 4, decay: 0.12, color: 0.6, level: 0.6, pan: -0.4 }],
      cymbal: [CYMBAL, { decay: 1.5, color: 0.9, tone: 0.8, level: 0.15 }],
    }),
    padPatch(4, COWBELL, { tune: -5, decay: 0.3, color: 0.95, level: 0.46, pan: 0.3 }),
    lanePatch(4, { mode: EUCLID, hits: 5, rotate: 2 }),
    lanePatch(5, { mode: EUCLID, hits: 3, rotate: 4 }),
    lanePatch(6, { mode: EUCLID, hits: 7, rotate: 1, chance: 0.8 }),
    lanePatch(7, { mode: EUCLID, hits: 4, rotate: 1 }),
    modulate(1, RANDOM, "k5Tune", -0.03, 0.03),
    { drMode: HARD, drDrive: 0.3, glue: 0.55, rvSize: 0.65, rvDamp: 0.15, volume: 0.46 }),

  // An assembly line of noise: every pad pushed to its noise layer, shaker
  // grains, clap bursts and a low noise snare whose tone jumps each step;
  // clipped hard.
  preset("Noise Burst Assembly", "industrial",
    { groove: grooveOf("Breakbeat"), density: 0.74, complexity: 0.45, swing: 0, humanize: 0.1,
      phrase: phraseOf("2 bars") },
    standardKit({
      kick: { tune: -1, decay: 0.25, snap: 0.7, noise: 0.8, level: 0.9 },
      snare: [SNARE, { tune: 0, decay: 0.18, noise: 1, tone: 0.95, snap: 1, level: 0.4 }],
      hat: { decay: 0.02, tone: 1, noise: 1, level: 0.35, choke: NO_CHOKE },
      clap: [CLAP, { color: 1, decay: 0.3, noise: 1, level: 0.16 }],
      rim: [RIM, { tune: 8, noise: 1, level: 0.35, pan: 0.3 }],
      tom: [SNARE, { tune: -8, decay: 0.3, noise: 1, tone: 0.3, level: 0.53, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 0.5, noise: 1, tone: 1, level: 0.1 }],
    }),
    padPatch(4, SHAKER, { decay: 0.1, color: 0.1, level: 0.61, pan: 0.25 }),
    lanePatch(5, { ratchet: 0.35 }),
    lanePatch(7, { ratchet: 0.3 }),
    { l2Wave: waveOf("S&H"), l2Sync: syncOf("1/16") },
    modulate(1, LFO2, "k7Tone", -0.3, 0.3),
    modulate(2, LFO2, "k5Color", -0.4, 0.4),
    { drMode: HARD, drDrive: 0.1, glue: 0.75, rvSize: 0.4, volume: 0.69 }),
];
