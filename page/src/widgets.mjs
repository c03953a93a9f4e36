// The widgets the layout names, by name. The places of the pattern-dependent
// widgets, the preset browser and sample loading are kept as empty elements
// until those parts take them over (`provide`).
import { h } from "./dom.mjs";
import { infoButton } from "./info.mjs";
import { kitMixer } from "./kit.mjs";
import { createMatrix } from "./matrix.mjs";
import { copySwitch, padButton, padTiles, selectedPad, selectedPadHead } from "./pads.mjs";
import { drivePicture, eqPicture, lfoDisplay, reverbPicture, volumeGauge } from "./pictures.mjs";
import { rhythmBar } from "./rhythm-bar.mjs";

const place = (name) => () => h("div.widget-place", { dataset: { widget: name } });

export function createWidgets() {
  return {
    copySwitch,
    padTiles,
    selectedPadHead,
    selectedPad,
    padButton,
    kitMixer,
    matrix: createMatrix,
    lfoDisplay,
    drivePicture,
    eqPicture,
    reverbPicture,
    volumeGauge,
    rhythmBar,
    info: (ctx, item) => infoButton(ctx, item.text),
    stepLanes: place("stepLanes"),
    rhythmControls: place("rhythmControls"),
    rhythmPlay: place("rhythmPlay"),
    loadSample: place("loadSample"),
    presetBrowser: place("presetBrowser"),
  };
}
