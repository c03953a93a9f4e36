// The rhythm bar's data: which grooves suit a preset family, the grouped list
// of all rhythms, the three takes, and applying a groove to a patch.
import { GROOVE_LABELS, LANE_COUNT } from "../../app/synths/kelo/params.mjs";

const grooveIndex = (label) => {
  const index = GROOVE_LABELS.indexOf(label);
  if (index < 0) throw new Error(`unknown groove ${label}`);
  return index;
};
const indices = (labels) => labels.map(grooveIndex);

export const FAMILIES = {
  latin: indices(["Son clave", "Rumba", "Cha-cha", "Mambo", "Samba", "Baião", "Bossa nova", "Cumbia"]),
  afro: indices(["Afrobeat", "Bembé 12/8", "Maqsum", "Afro house", "Amapiano", "Soca", "Rumba", "Samba"]),
  electronic: indices([
    "House", "Breakbeat", "Trap", "Drum & bass", "Dembow", "UK garage 2-step", "Jersey club",
    "Boom bap", "Funk", "Reggae one drop", "Dubstep", "Jungle",
  ]),
  tribal: indices(["Tribal toms", "Bembé 12/8", "Maqsum", "Afrobeat", "Rumba", "Afro house"]),
  euclid: indices(["House", "Afro house", "Amapiano", "Breakbeat", "Tribal toms", "Funk"]),
  techno: indices([
    "Techno", "Tech house", "Minimal", "Hard techno", "Electro", "House", "Breakbeat", "Dubstep",
  ]),
  trance: indices([
    "Trance", "Trance gallop", "Psytrance", "Full-on psy", "Dark psy", "Goa", "Hardstyle", "Techno",
  ]),
  hiphop: indices(["Hip-hop", "Boom bap", "Lo-fi hip-hop", "Trap", "Drill", "Phonk", "Funk", "Dembow"]),
};

export const familyOf = (category) => FAMILIES[category] ?? FAMILIES.electronic;

export const RHYTHM_GROUPS = [
  ["House & techno", ["House", "Tech house", "Techno", "Minimal", "Hard techno", "Electro"]],
  ["Trance & psy", ["Trance", "Trance gallop", "Psytrance", "Full-on psy", "Dark psy", "Goa", "Hardstyle"]],
  ["Hip-hop & trap", ["Hip-hop", "Boom bap", "Lo-fi hip-hop", "Trap", "Drill", "Phonk", "Funk"]],
  ["Breaks & bass", ["Breakbeat", "Drum & bass", "Jungle", "UK garage 2-step", "Jersey club", "Dubstep"]],
  ["Latin & Caribbean", [
    "Son clave", "Rumba", "Samba", "Baião", "Bossa nova", "Cha-cha", "Mambo", "Cumbia", "Soca",
    "Reggae one drop", "Dembow",
  ]],
  ["Afro & world", ["Afrobeat", "Bembé 12/8", "Maqsum", "Afro house", "Amapiano", "Tribal toms"]],
].map(([label, labels]) => ({ label, grooves: indices(labels) }));

export const TAKES = [
  { name: "steady", values: { density: 0.5, complexity: 0.12, evolve: 0, phrase: 4 } },
  { name: "busy", values: { density: 0.8, complexity: 0.35, evolve: 0, phrase: 4 } },
  { name: "evolving", values: { density: 0.55, complexity: 0.2, evolve: 0.7, phrase: 8 } },
];

// The take whose values all match (within 0.005), if any. `value(key)` reads
// the current value.
export function currentTake(value) {
  return TAKES.find((take) =>
    Object.entries(take.values).every(([key, wanted]) => Math.abs(Number(value(key)) - wanted) <= 0.005),
  );
}

// The groove one step before or after `groove` in the family, wrapping; from a
// groove outside the family, forward gives the first and back the last.
export function stepInFamily(family, groove, direction) {
  const position = family.indexOf(groove);
  if (position < 0) return direction > 0 ? family[0] : family[family.length - 1];
  return family[(position + direction + family.length) % family.length];
}

// Writes the groove and the take's values; every lane that is not Off plays
// the groove.
export function applyGroove(patch, groove, takeValues = {}, laneMode = (n) => patch[`r${n}Mode`]) {
  Object.assign(patch, takeValues, { groove });
  for (let n = 1; n <= LANE_COUNT; n++) {
    if (Number(laneMode(n)) !== 0) patch[`r${n}Mode`] = 1;
  }
}
