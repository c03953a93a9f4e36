// Factory presets of the "Afro & world" category: West African, Cuban-Yoruba,
// Arabic and South African grooves on hand drums, bells and clay pots.
import {
  BELL, BONGO, CHOKE_A, CLAP, CONGA, COWBELL, CYMBAL, DJEMBE, EUCLID, HAT, KICK, LFO1, RANDOM,
  SHAKER, SNARE, SOFT, STEPS, TABLA, TOM, TRIANGLE, TUBE, UDU, VELOCITY, WOOD, fillOf, grooveOf,
  lanePatch, modulate, padPatch, phraseOf, preset, randomTune, rateOf, syncOf, waveOf,
} from "./builders.mjs";

export const afro = [
  // Afrobeat in a Lagos club: a loose kick and snare under busy hats, two
  // congas, the gankogui bell brighter the harder it is struck, and a shaker.
  preset("Lagos Groove", "afro",
    { groove: grooveOf("Afrobeat"), density: 0.66, complexity: 0.3, swing: 0.1, humanize: 0.35,
      evolve: 0.25, phrase: phraseOf("8 bars") },
    padPatch(1, KICK, { tune: -2, decay: 0.35, tone: 0.4, level: 0.8 }),
    padPatch(2, SNARE, { tune: 2, decay: 0.18, noise: 0.55, tone: 0.55, level: 0.9, pan: 0.05 }),
    padPatch(3, HAT, { decay: 0.045, tone: 0.65, level: 0.64, pan: 0.25, choke: CHOKE_A }),
    padPatch(4, HAT, { decay: 0.22, tone: 0.6, level: 0.58, pan: 0.25, choke: CHOKE_A }),
    padPatch(5, CONGA, { tune: 0, level: 0.5, pan: -0.3 }),
    padPatch(6, COWBELL, { tune: 2, color: 0.4, level: 0.33, pan: 0.2 }),
    padPatch(7, CONGA, { tune: 5, level: 0.5, pan: 0.35 }),
    padPatch(8, SHAKER, { decay: 0.1, level: 0.4, pan: -0.45 }),
    randomTune(5),
    modulate(2, VELOCITY, "k6Tone", -0.2, 0.1),
    { rvSize: 0.4, glue: 0.35, drMode: SOFT, drDrive: 0.01, eqHigh: 1, volume: 0.94 }),

  // Bembé in 12/8 at full heat: the bell line on a cowbell doubled by claves,
  // slapped and open congas, bongo and djembe, fills every two bars.
  preset("Bembé Fire", "afro",
    { groove: grooveOf("Bembé 12/8"), density: 0.78, complexity: 0.35, humanize: 0.4,
      fill: fillOf("every 2 bars"), evolve: 0.35 },
    padPatch(1, CONGA, { tune: -7, decay: 0.55, tone: 0.5, level: 0.8, pan: -0.1 }),
    padPatch(2, CONGA, { tune: 1, decay: 0.16, tone: 0.85, snap: 0.95, level: 0.65, pan: 0.25 }),
    padPatch(3, SHAKER, { decay: 0.1, color: 0.7, level: 0.32, pan: 0.4 }),
    padPatch(4, BONGO, { tune: 4, level: 0.5, pan: 0.4 }),
    padPatch(5, CONGA, { tune: -2, decay: 0.35, level: 0.6, pan: -0.3 }),
    padPatch(6, COWBELL, { tune: 0, color: 0.5, level: 0.36, pan: 0.1 }),
    padPatch(7, DJEMBE, { tune: 5, decay: 0.25, snap: 0.8, level: 0.5, pan: -0.35 }),
    padPatch(8, WOOD, { tune: 7, decay: 0.06, level: 0.49, pan: 0.3 }),
    randomTune(7),
    randomTune(2, 2),
    { drMode: TUBE, drDrive: 0.05, rvSize: 0.45, glue: 0.4, volume: 0.61 }),

  // Maqsum on darbuka and riq: deep doum and sharp tek on two tablas, the
  // ka between, riq jingles, a frame drum, finger cymbals and an udu.
  preset("Cairo Maqsum", "afro",
    { groove: grooveOf("Maqsum"), density: 0.68, complexity: 0.35, swing: 0.05, humanize: 0.35,
      fill: fillOf("every 4 bars") },
    padPatch(1, TABLA, { tune: -10, decay: 0.5, color: 0.6, tone: 0.45, level: 0.8 }),
    padPatch(2, TABLA, { tune: 5, decay: 0.12, tone: 0.8, snap: 0.9, level: 0.42, pan: 0.15 }),
    padPatch(3, HAT, { decay: 0.12, tone: 0.75, color: 0.7, level: 0.55, pan: -0.3 }),
    padPatch(4, TABLA, { tune: 2, decay: 0.08, snap: 0.6, level: 0.9, pan: -0.15 }),
    padPatch(5, DJEMBE, { tune: -8, decay: 0.4, noise: 0.2, level: 0.45, pan: 0.25 }),
    padPatch(6, TRIANGLE, { tune: 5, decay: 0.35, level: 0.3, pan: 0.35 }),
    padPatch(7, TABLA, { tune: 9, decay: 0.05, level: 0.65, pan: -0.35 }),
    padPatch(8, UDU, { tune: -3, decay: 0.5, bend: 0.2, level: 0.62, pan: -0.1 }),
    randomTune(2),
    { rvSize: 0.55, rvDamp: 0.4, glue: 0.3, volume: 0.54 }),

  // The maqsum slowed to a camel's walk (eighth-note steps): frame drum and
  // udu, sand on a shaker whose tone drifts like wind, clanking bells far off.
  preset("Desert Caravan", "afro",
    { groove: grooveOf("Maqsum"), rate: rateOf("1/8"), density: 0.6, complexity: 0.25, swing: 0.15,
      humanize: 0.5 },
    padPatch(1, DJEMBE, { tune: -10, decay: 0.7, tone: 0.35, level: 0.8 }),
    padPatch(2, UDU, { tune: 0, decay: 0.35, bend: 0.4, level: 0.6, pan: 0.2 }),
    padPatch(3, SHAKER, { decay: 0.25, color: 0.3, level: 0.4, pan: -0.3 }),
    padPatch(4, BELL, { tune: -5, decay: 0.8, level: 0.26, pan: 0.45, send: 0.45 }),
    padPatch(5, DJEMBE, { tune: -3, decay: 0.3, level: 0.55, pan: -0.2 }),
    padPatch(6, COWBELL, { tune: -12, decay: 0.4, color: 0.2, level: 0.38, pan: -0.45, send: 0.4 }),
    padPatch(7, TABLA, { tune: 0, level: 0.4, pan: 0.3 }),
    padPatch(8, TRIANGLE, { tune: -7, decay: 1.2, level: 0.17, send: 0.5 }),
    { l1Wave: waveOf("Smooth random"), l1Sync: syncOf("4 bars") },
    modulate(1, LFO1, "k3Tone", -0.2, 0.2),
    { rvSize: 0.85, rvDamp: 0.3, rvLevel: 0.7, eqLow: 1, drMode: SOFT, drDrive: 0.01, volume: 1 }),

  // Clay pots by the water: udus that bloom and sink, drops on a kalimba and
  // a small udu falling in Euclidean spacing, a trickling shaker.
  preset("Udu Waters", "afro",
    { groove: grooveOf("Rumba"), density: 0.62, complexity: 0.25, swing: 0.08, humanize: 0.4 },
    padPatch(1, UDU, { tune: -5, decay: 0.6, bend: 0.5, level: 0.8 }),
    padPatch(2, UDU, { tune: 5, decay: 0.25, bend: 0.3, level: 0.6, pan: 0.25 }),
    padPatch(3, SHAKER, { decay: 0.2, color: 0.8, level: 0.44, pan: -0.35 }),
    padPatch(4, BONGO, { tune: -3, level: 0.6, pan: 0.4 }),
    padPatch(5, UDU, { tune: 0, decay: 0.4, bend: 0.7, level: 0.6, pan: -0.2, send: 0.3 }),
    padPatch(6, WOOD, { tune: -7, level: 0.35, pan: -0.4 }),
    padPatch(7, BELL, { tune: 7, decay: 0.5, color: 0.3, level: 0.3, pan: 0.35, send: 0.4 }),
    padPatch(8, UDU, { tune: 12, decay: 0.15, bend: 0.9, level: 0.55, pan: 0.15, send: 0.35 }),
    lanePatch(5, { mode: EUCLID, hits: 5, rotate: 2 }),
    lanePatch(7, { mode: EUCLID, hits: 3, rotate: 1, chance: 0.7 }),
    { l1Wave: waveOf("Smooth random"), l1Sync: syncOf("1 bar") },
    modulate(1, LFO1, "k5Bend", -0.2, 0.2),
    modulate(2, RANDOM, "k8Tune", -0.05, 0.05),
    { rvSize: 0.7, rvDamp: 0.25, glue: 0.3, volume: 0.59 }),
];

// The second group of the category, near the end of the list.
export const afroLate = [
  // Amapiano: a soft four-on-the-floor, shakers on every step and the log
  // drum (a long, low, bending tom) switching between root and fourth each bar.
  preset("Amapiano Log Drum", "afro",
    { groove: grooveOf("Amapiano"), density: 0.65, complexity: 0.3, swing: 0.1, humanize: 0.25 },
    padPatch(1, KICK, { tune: -2, decay: 0.4, snap: 0.4, level: 0.8 }),
    padPatch(2, CLAP, { color: 0.6, level: 0.62, send: 0.25 }),
    padPatch(3, SHAKER, { decay: 0.07, level: 0.45, pan: 0.3 }),
    padPatch(4, HAT, { decay: 0.18, tone: 0.5, level: 0.76, pan: -0.25 }),
    padPatch(5, TOM, { tune: -9, decay: 0.7, tone: 0.25, snap: 0.2, noise: 0, bend: 0.35, color: 0.7, level: 1 }),
    padPatch(6, WOOD, { tune: 0, level: 0.51, pan: 0.35 }),
    padPatch(7, CONGA, { tune: 2, level: 0.6, pan: -0.35 }),
    padPatch(8, CYMBAL, { decay: 1.5, tone: 0.45, level: 0.3 }),
    { l1Wave: waveOf("Square"), l1Sync: syncOf("2 bars") },
    modulate(1, LFO1, "k5Tune", 0, 0.1042),
    { rvSize: 0.5, glue: 0.4, eqLow: 1.5, volume: 0.51 }),

  // Afro house at dusk: the off-beat open hat closed by a hat on the beats,
  // djembe and conga parts, a shaker line, wide warm room; builds over 16 bars.
  preset("Afro House Sunset", "afro",
    { groove: grooveOf("Afro house"), density: 0.65, complexity: 0.25, swing: 0.07, humanize: 0.25,
      evolve: 0.4, phrase: phraseOf("16 bars") },
    padPatch(1, KICK, { tune: -1, decay: 0.45, level: 0.85 }),
    padPatch(2, CLAP, { color: 0.5, level: 0.69, send: 0.3 }),
    padPatch(3, HAT, { decay: 0.12, tone: 0.6, level: 0.92, pan: 0.2, choke: CHOKE_A }),
    padPatch(4, HAT, { decay: 0.04, tone: 0.55, level: 1, pan: 0.2, choke: CHOKE_A }),
    padPatch(5, CONGA, { tune: -2, level: 0.55, pan: -0.3 }),
    padPatch(6, DJEMBE, { tune: 2, decay: 0.3, level: 0.64, pan: 0.3 }),
    padPatch(7, CONGA, { tune: 3, level: 0.5, pan: 0.35 }),
    padPatch(8, SHAKER, { decay: 0.1, level: 0.57, pan: -0.4 }),
    lanePatch(4, { mode: STEPS, steps: "x...x...x...x..." }),
    { l1Wave: waveOf("Sine"), l1Sync: syncOf("16 bars") },
    modulate(1, LFO1, "k7Pan", -0.15, 0.15),
    { rvSize: 0.7, eqHigh: -1.5, glue: 0.4, volume: 0.47 }),
];
