// Factory presets of the "Latin" category: hand percussion over the Cuban,
// Brazilian and Caribbean grooves, and the club styles that grew from them.
import {
  BELL, BONGO, CHOKE_A, CLAP, CONGA, COWBELL, CYMBAL, KICK, LFO1, RANDOM, RIM, SHAKER, SNARE, SOFT,
  TOM, TRIANGLE, UDU, WOOD, fillOf, grooveOf, lfoHatTone, modulate, padPatch, phraseOf, preset,
  randomTune, standardKit, syncOf, waveOf,
} from "./builders.mjs";

export const latin = [
  // Son clave with a conga section, shaker, bongo, wood-block clave and
  // cowbell; two congas a hair off pitch on every stroke.
  preset("Havana Nights", "latin",
    { groove: grooveOf("Son clave"), density: 0.65, complexity: 0.3, swing: 0.06 },
    padPatch(1, KICK, { tune: -2, decay: 0.35, level: 0.7 }),
    padPatch(2, CONGA, { pan: -0.2 }),
    padPatch(3, SHAKER, { level: 0.6, pan: 0.3 }),
    padPatch(4, BONGO, { tune: 2, pan: 0.35 }),
    padPatch(5, CONGA, { tune: -5, decay: 0.5, pan: -0.35 }),
    padPatch(6, WOOD, { tune: 2, color: 0.4, pan: 0.15 }),
    padPatch(7, CONGA, { tune: 3, pan: 0.2 }),
    padPatch(8, COWBELL, { color: 0.3, level: 0.6, pan: -0.1 }),
    randomTune(2),
    randomTune(7, 2),
    { rvSize: 0.35 }),

  // Rumba in a courtyard: tumba, segundo and a chattering quinto, rumba clave
  // on a high wood block, palitos on the rim; little room, lots of lilt.
  preset("Rumba Patio", "latin",
    { groove: grooveOf("Rumba"), density: 0.7, complexity: 0.35, swing: 0.1, humanize: 0.35,
      evolve: 0.2, phrase: phraseOf("8 bars") },
    padPatch(1, CONGA, { tune: -8, decay: 0.6, tone: 0.45, level: 0.56, pan: -0.3 }),
    padPatch(2, CONGA, { tune: 2, decay: 0.18, tone: 0.8, snap: 0.9, level: 0.5, pan: 0.25 }),
    padPatch(3, SHAKER, { decay: 0.12, color: 0.6, level: 0.38, pan: 0.35 }),
    padPatch(4, BONGO, { tune: 0, level: 0.42, pan: 0.45 }),
    padPatch(5, CONGA, { tune: -3, decay: 0.35, level: 0.45, pan: -0.15 }),
    padPatch(6, WOOD, { tune: 5, decay: 0.08, color: 0.3, level: 0.6, pan: -0.05 }),
    padPatch(7, CONGA, { tune: 5, decay: 0.25, snap: 0.7, level: 0.6, pan: 0.3 }),
    padPatch(8, RIM, { tune: -6, tone: 0.5, level: 0.45, pan: -0.4 }),
    randomTune(5),
    { l1Wave: waveOf("Smooth random"), l1Sync: syncOf("2 bars") },
    modulate(2, LFO1, "k7Pan", -0.1, 0.1),
    { rvSize: 0.3, rvDamp: 0.7, glue: 0.25, volume: 0.74 }),

  // A samba school on the street: surdo, tight caixa, ganzá, repique,
  // tamborim, a two-tone agogô and a squeaking cuíca.
  preset("Rio Carnival", "latin",
    { groove: grooveOf("Samba"), density: 0.75, complexity: 0.25, swing: 0.04, humanize: 0.3,
      fill: fillOf("every 2 bars"), evolve: 0.3 },
    padPatch(1, TOM, { tune: -10, decay: 0.7, tone: 0.4, snap: 0.4, level: 0.85 }),
    padPatch(2, SNARE, { tune: 3, decay: 0.12, noise: 0.85, tone: 0.8, snap: 0.8, level: 0.58, pan: -0.15 }),
    padPatch(3, SHAKER, { decay: 0.08, level: 0.37, pan: 0.3 }),
    padPatch(4, TOM, { tune: 7, decay: 0.15, snap: 0.7, level: 0.69, pan: -0.3 }),
    padPatch(5, BONGO, { tune: 10, decay: 0.06, snap: 0.9, level: 0.62, pan: 0.35 }),
    padPatch(6, COWBELL, { tune: 3, color: 0.6, level: 0.32, pan: 0.2 }),
    padPatch(7, UDU, { tune: 12, decay: 0.2, bend: 0.6, level: 0.65, pan: -0.2 }),
    padPatch(8, TRIANGLE, { decay: 0.3, level: 0.26, pan: 0.4 }),
    { l1Wave: waveOf("Square"), l1Sync: syncOf("1/8") },
    modulate(1, LFO1, "k6Tune", 0, 0.0833),
    modulate(2, RANDOM, "k7Tune", -0.03, 0.03),
    { glue: 0.45, rvSize: 0.55, drMode: SOFT, drDrive: 0.01, eqHigh: 1, volume: 0.86 }),

  // Baião from the dry backlands: zabumba, a triangle played muted and open
  // (one choke pair), pandeiro slaps and a ganzá; bright and without much room.
  preset("Sertão Baião", "latin",
    { groove: grooveOf("Baião"), density: 0.7, complexity: 0.2, swing: 0.08, humanize: 0.3 },
    padPatch(1, KICK, { tune: -4, decay: 0.45, tone: 0.4, snap: 0.3, bend: 0.15, level: 0.8 }),
    padPatch(2, RIM, { tune: -3, tone: 0.5, level: 0.5, pan: 0.1 }),
    padPatch(3, TRIANGLE, { decay: 0.15, level: 0.28, pan: 0.35, choke: CHOKE_A }),
    padPatch(4, TRIANGLE, { decay: 0.8, level: 0.25, pan: 0.35, choke: CHOKE_A }),
    padPatch(5, SNARE, { tune: 5, decay: 0.12, noise: 0.5, tone: 0.6, level: 0.68, pan: -0.2 }),
    padPatch(6, WOOD, { tune: -4, color: 0.35, level: 0.37, pan: -0.3 }),
    padPatch(7, BONGO, { tune: -2, level: 0.42, pan: 0.25 }),
    padPatch(8, SHAKER, { decay: 0.1, color: 0.4, level: 0.35, pan: -0.35 }),
    { rvSize: 0.3, rvDamp: 0.8, eqHigh: 1.5, glue: 0.35, volume: 0.78 }),

  // Bossa nova at a hotel bar: brushed snare, cross-stick clave, soft hats
  // breathing on LFO 1, a warm conga and a distant ride.
  preset("Bossa Lounge", "latin",
    { groove: grooveOf("Bossa nova"), density: 0.62, complexity: 0.18, swing: 0.12, humanize: 0.45,
      fill: fillOf("every 8 bars") },
    standardKit({
      kick: { tune: -3, decay: 0.3, tone: 0.3, snap: 0.1, level: 0.87 },
      snare: [SNARE, { decay: 0.35, noise: 0.9, tone: 0.25, snap: 0.05, level: 1, send: 0.25 }],
      hat: { decay: 0.06, tone: 0.35, level: 0.86, pan: 0.25 },
      open: { decay: 0.4, tone: 0.35, level: 0.93, pan: 0.25 },
      clap: [CONGA, { tune: -2, level: 0.65, pan: -0.3 }],
      rim: [RIM, { tune: -2, tone: 0.4, level: 0.65, pan: 0.1 }],
      tom: [SHAKER, { decay: 0.1, color: 0.5, level: 0.58, pan: 0.4 }],
      cymbal: [CYMBAL, { decay: 2.5, tone: 0.35, level: 0.29, pan: -0.25 }],
    }),
    lfoHatTone(),
    { rvSize: 0.6, rvDamp: 0.65, rvLevel: 0.7, glue: 0.2, eqHigh: -2, volume: 0.79 }),
];

// The second group of the category, after the electronic presets in the list.
export const latinLate = [
  // Reggaeton for the club floor: a solid four-on-the-floor kick, the dembow
  // snare and clap, a timbal on the off-beats and a conga.
  preset("Reggaeton Club", "latin",
    { groove: grooveOf("Dembow"), density: 0.68, complexity: 0.15, swing: 0.02, humanize: 0.15 },
    standardKit({
      kick: { tune: -1, decay: 0.45, snap: 0.7, bend: 0.3, level: 0.9 },
      snare: [SNARE, { tune: 2, decay: 0.16, noise: 0.75, tone: 0.7, snap: 0.6, level: 1 }],
      hat: { decay: 0.04, level: 0.95, pan: 0.2 },
      open: { decay: 0.25, level: 0.85, pan: 0.2 },
      clap: [CLAP, { color: 0.4, level: 0.56 }],
      rim: [TOM, { tune: 8, decay: 0.12, snap: 0.8, level: 0.8, pan: 0.3 }],
      tom: [CONGA, { tune: 0, level: 0.71, pan: -0.3 }],
      cymbal: [CYMBAL, { decay: 1.5, level: 0.25 }],
    }),
    { glue: 0.5, eqLow: 2, rvSize: 0.4, drMode: SOFT, drDrive: 0.01, volume: 0.65 }),

  // Cumbia as the sound systems play it: scraper on every step, off-beat
  // congas, cowbell quarters, and a bongo swept across the stereo field into a
  // long echoing room.
  preset("Cumbia Sonidera", "latin",
    { groove: grooveOf("Cumbia"), density: 0.7, complexity: 0.22, swing: 0.05, humanize: 0.3,
      fill: fillOf("every 8 bars") },
    padPatch(1, KICK, { tune: -3, decay: 0.3, level: 0.7 }),
    padPatch(2, SNARE, { tune: 4, decay: 0.14, noise: 0.5, tone: 0.6, level: 0.65 }),
    padPatch(3, SHAKER, { decay: 0.09, tone: 0.7, color: 0.2, snap: 0.8, level: 0.47, pan: 0.2 }),
    padPatch(4, CONGA, { tune: 4, level: 0.53, pan: 0.3 }),
    padPatch(5, BONGO, { tune: 3, level: 0.65, send: 0.4 }),
    padPatch(6, WOOD, { tune: -2, level: 0.45, pan: -0.2 }),
    padPatch(7, CONGA, { tune: -4, level: 0.5, pan: -0.25 }),
    padPatch(8, COWBELL, { tune: -2, color: 0.35, level: 0.4, send: 0.3, pan: 0.1 }),
    { l1Wave: waveOf("Sine"), l1Sync: syncOf("2 bars") },
    modulate(1, LFO1, "k5Pan", -0.25, 0.25),
    { rvSize: 0.75, rvDamp: 0.5, eqLow: 1.5, eqHigh: -1, glue: 0.35, volume: 0.66 }),

  // Soca road march: four-on-the-floor drive, the iron (a bright cowbell) on
  // every eighth, a steel-pan ping and a phrase that builds.
  preset("Soca Road March", "latin",
    { groove: grooveOf("Soca"), density: 0.75, complexity: 0.2, swing: 0.02, humanize: 0.2,
      evolve: 0.25, phrase: phraseOf("8 bars") },
    standardKit({
      kick: { tune: 0, decay: 0.35, snap: 0.8, level: 0.9 },
      snare: [SNARE, { tune: 3, decay: 0.15, noise: 0.7, tone: 0.75, level: 1 }],
      hat: { decay: 0.04, tone: 0.7, level: 0.7, pan: -0.2 },
      open: { decay: 0.2, tone: 0.7, level: 0.5, pan: -0.2 },
      clap: [CLAP, { color: 0.5, level: 0.42 }],
      rim: [RIM, { tune: 3, level: 0.64, pan: 0.25 }],
      tom: [BELL, { tune: 7, decay: 0.4, color: 0.2, level: 0.35, pan: -0.3, send: 0.25 }],
      cymbal: [COWBELL, { tune: 7, decay: 0.12, color: 0.8, level: 0.7, pan: 0.3 }],
    }),
    { glue: 0.5, rvSize: 0.35, drMode: SOFT, drDrive: 0.01, volume: 0.9 }),
];
