// Factory presets of the "Tribal" category: ensembles of big drums.
import {
  BONGO, CONGA, COWBELL, DJEMBE, EUCLID, LFO1, RANDOM, SHAKER, SOFT, TAIKO, TOM, TUBE, UDU, WOOD,
  fillOf, grooveOf, lanePatch, modulate, padPatch, phraseOf, preset, randomTune, syncOf, waveOf,
} from "./builders.mjs";

export const tribal = [
  // A night ritual in 12/8: djembe bass and slap over the bembé, the taiko,
  // udu and wood block on Euclidean counts of the twelve (five, three and the
  // seven-stroke bell line), rattles and a bell; it thins out and swells again
  // every phrase.
  preset("Tribal Ritual", "tribal",
    { groove: grooveOf("Bembé 12/8"), density: 0.7, complexity: 0.4, humanize: 0.5,
      fill: fillOf("every 4 bars"), evolve: 0.5, phrase: phraseOf("8 bars") },
    padPatch(1, DJEMBE, { tune: -7, decay: 0.5, tone: 0.4, level: 0.98 }),
    padPatch(2, DJEMBE, { tune: 3, decay: 0.15, snap: 0.9, tone: 0.8, level: 0.75, pan: 0.2 }),
    padPatch(3, SHAKER, { decay: 0.14, color: 0.35, level: 0.4, pan: -0.35 }),
    padPatch(4, DJEMBE, { tune: 0, decay: 0.3, level: 0.63, pan: -0.25 }),
    padPatch(5, TAIKO, { tune: 5, decay: 0.4, level: 0.52, pan: 0.3, send: 0.3 }),
    padPatch(6, COWBELL, { tune: -3, color: 0.35, level: 0.41, pan: 0.15 }),
    padPatch(7, UDU, { tune: 2, decay: 0.4, bend: 0.5, level: 0.52, pan: -0.3 }),
    padPatch(8, WOOD, { tune: -5, level: 0.4, pan: 0.35 }),
    lanePatch(5, { mode: EUCLID, hits: 5, rotate: 0, accent: 0.8 }),
    lanePatch(7, { mode: EUCLID, hits: 3, rotate: 2, chance: 0.85 }),
    lanePatch(8, { mode: EUCLID, hits: 7, rotate: 0 }),
    randomTune(2),
    randomTune(4, 2),
    { rvSize: 0.65, rvDamp: 0.5, glue: 0.35, drMode: SOFT, drDrive: 0.008, volume: 0.9 }),

  // A taiko ensemble in a hall: the big odaiko, shime and mid drums, bachi
  // clicks on the rims and the bright atarigane; rolls in the fills.
  preset("Taiko Thunder", "tribal",
    { groove: grooveOf("Tribal toms"), density: 0.7, complexity: 0.25, swing: 0, humanize: 0.3,
      fill: fillOf("every 4 bars") },
    padPatch(1, TAIKO, { tune: -5, decay: 0.9, level: 0.9, send: 0.3, tone: 0.5 }),
    padPatch(2, TAIKO, { tune: 5, decay: 0.35, snap: 0.9, level: 0.7, pan: 0.2, tone: 0.8 }),
    padPatch(3, WOOD, { tune: -3, decay: 0.05, level: 0.78, pan: -0.3 }),
    padPatch(4, TAIKO, { tune: 0, decay: 0.5, level: 0.85, pan: -0.35, tone: 0.65 }),
    padPatch(5, TAIKO, { tune: 3, decay: 0.4, level: 0.71, pan: 0.35, tone: 0.7 }),
    padPatch(6, COWBELL, { tune: 10, color: 0.8, decay: 0.2, level: 0.6, pan: 0.3 }),
    padPatch(7, TAIKO, { tune: -2, decay: 0.6, level: 0.65, pan: -0.2, tone: 0.6 }),
    padPatch(8, TAIKO, { tune: -9, decay: 1.5, level: 0.8, send: 0.35, tone: 0.45 }),
    lanePatch(5, { ratchet: 0.2 }),
    randomTune(1),
    { rvSize: 0.85, rvDamp: 0.5, rvLevel: 0.75, glue: 0.5, eqHigh: 2, volume: 0.41 }),

  // A drum circle on fire: floor tom, djembe slaps, bongo and congas, claves
  // and a bell on a dense afrobeat, fills every two bars; the bongo circles.
  preset("Jungle Fire", "tribal",
    { groove: grooveOf("Afrobeat"), density: 0.82, complexity: 0.45, swing: 0.05, humanize: 0.4,
      fill: fillOf("every 2 bars"), evolve: 0.4 },
    padPatch(1, TOM, { tune: -8, decay: 0.4, tone: 0.45, level: 1 }),
    padPatch(2, DJEMBE, { tune: 4, decay: 0.15, snap: 0.9, level: 0.53, pan: 0.15 }),
    padPatch(3, SHAKER, { decay: 0.08, color: 0.7, level: 0.31, pan: 0.3 }),
    padPatch(4, BONGO, { tune: 2, level: 0.42, pan: -0.35 }),
    padPatch(5, CONGA, { tune: -1, level: 0.41, pan: -0.25 }),
    padPatch(6, WOOD, { tune: 4, level: 0.22, pan: 0.35 }),
    padPatch(7, TOM, { tune: 2, decay: 0.25, level: 0.45, pan: 0.25 }),
    padPatch(8, COWBELL, { tune: 3, color: 0.45, level: 0.24, pan: -0.1 }),
    lanePatch(2, { ratchet: 0.2 }),
    lanePatch(5, { ratchet: 0.2 }),
    { l1Wave: waveOf("Triangle"), l1Sync: syncOf("2 bars") },
    modulate(1, LFO1, "k4Pan", -0.2, 0.2),
    modulate(2, RANDOM, "k5Tune", -0.01, 0.01),
    { drMode: TUBE, drDrive: 0.06, glue: 0.45, rvSize: 0.55, volume: 0.57 }),
];
