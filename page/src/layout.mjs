// The layout of this editor: its pages in tab order with their sections, the
// macro keys and the LFO behind each source's speed controls. Sections span a
// share of the body's 60 columns; items are parameter keys, keys with
// options, groups shown while a condition holds, widgets and separators.
const GROOVE_INFO =
  "Hold any key that is not a pad (C4 and up: each key a variation) and the rhythm plays in time; or write it into a pattern. In pitch key mode every key plays it, transposed from C2. The rhythm repeats exactly every phrase, so stop and play always start the same; Evolve makes it grow across the phrase. Grooves set the feel, Euclid spreads hits evenly, Steps you draw. Bembé runs in 12/8.";

const PAD_FIELDS = ["Tune", "Decay", "Tone", "Snap", "Noise", "Bend", "Color", "Level", "Pan", "Send", "Choke"];
const side = (key) => ({ key, size: "side" });

function lfoSection(n) {
  return {
    title: `LFO ${n}`,
    className: "lfo",
    head: [`l${n}Wave`],
    items: [
      `l${n}Sync`,
      { when: (value) => Number(value(`l${n}Sync`)) === 0, items: [`l${n}Rate`] },
      { when: (value) => Number(value(`l${n}Sync`)) === 13, items: [`l${n}Bars`] },
      { widget: "lfoDisplay", lfo: n },
    ],
  };
}

function narrowPadSection(n) {
  return {
    title: `Pad ${n}`,
    className: "kit-pad",
    phoneOnly: true,
    headItems: [{ widget: "padSound", pad: n }],
    items: [{ widget: "padButton", pad: n }, ...PAD_FIELDS.map((field) => `k${n}${field}`)],
  };
}

export const LAYOUT = {
  designed: true,
  sourcesOnPresets: true,
  macros: ["macro1", "macro2", "macro3", "macro4"],
  // The LFO whose Sync and Rate or Bars a source's slot editor shows.
  sourceSpeed: { LFO1: 1, LFO2: 2 },
  pages: [
    {
      key: "pads",
      label: "Pads",
      sections: [
        {
          title: "Percussion kit",
          className: "kit-tiles",
          span: 1 / 2,
          headItems: [{ widget: "copySwitch" }],
          items: [{ widget: "padTiles" }],
        },
        {
          title: "Selected pad",
          className: "selected-pad",
          span: 1 / 2,
          headItems: [{ widget: "selectedPadHead" }],
          items: [{ widget: "selectedPad" }],
        },
      ],
    },
    {
      key: "rhythm",
      label: "Rhythm",
      sections: [
        { className: "rhythm-bar-section", span: 1, items: [{ widget: "rhythmBar" }] },
        {
          title: "Groove",
          className: "groove",
          span: 1,
          head: ["groove"],
          headItems: [{ widget: "rhythmControls" }, { widget: "info", text: GROOVE_INFO }],
          items: [
            side("density"), side("complexity"), side("evolve"), side("swing"), side("humanize"),
            side("length"),
            { widget: "separator" },
            "phrase", "fill", "rate", "playMode", "keyMode",
          ],
        },
        { className: "step-lanes", span: 1, items: [{ widget: "stepLanes" }] },
      ],
    },
    {
      key: "kit",
      label: "Kit",
      sections: [
        { className: "kit-mixer-section", span: 1, roomyOnly: true, items: [{ widget: "kitMixer" }] },
        ...[1, 2, 3, 4, 5, 6, 7, 8].map(narrowPadSection),
      ],
    },
    {
      key: "matrix",
      label: "Matrix",
      sections: [
        { column: [lfoSection(1), lfoSection(2)], span: 1 / 4 },
        { title: "Modulation matrix", className: "matrix-section", span: 3 / 4, items: [{ widget: "matrix" }] },
      ],
    },
    {
      key: "fx",
      label: "FX",
      sections: [
        {
          title: "Drive", className: "fx-drive", span: 1 / 4, head: ["drMode"],
          items: [{ widget: "drivePicture" }, "drDrive"],
        },
        {
          title: "Glue & tone", className: "fx-tone", span: 1 / 4,
          items: [{ widget: "eqPicture" }, "glue", "eqLow", "eqHigh"],
        },
        {
          title: "Reverb", className: "fx-reverb", span: 1 / 4,
          items: [{ widget: "reverbPicture" }, "rvSize", "rvDamp", "rvLevel"],
        },
        {
          title: "Master", className: "fx-master", span: 1 / 4,
          items: [{ widget: "volumeGauge" }, { key: "volume", size: "big" }],
        },
      ],
    },
  ],
};
