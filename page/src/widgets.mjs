// The widgets the layout names, by name.
import { infoButton } from "./info.mjs";
import { kitMixer } from "./kit.mjs";
import { loadSample } from "./load-sample.mjs";
import { createMatrix } from "./matrix.mjs";
import { copySwitch, padButton, padSound, padTiles, selectedPad, selectedPadHead } from "./pads.mjs";
import { drivePicture, eqPicture, lfoDisplay, reverbPicture, volumeGauge } from "./pictures.mjs";
import { presetBrowser } from "./presets-tab.mjs";
import { rhythmBar } from "./rhythm-bar.mjs";
import { rhythmControls } from "./rhythm-controls.mjs";
import { rhythmPlay } from "./rhythm-play.mjs";
import { stepLanes } from "./step-lanes.mjs";

// `presets` is the preset loader the Presets tab works with.
export function createWidgets({ presets } = {}) {
  return {
    copySwitch,
    padTiles,
    selectedPadHead,
    selectedPad,
    padButton,
    padSound,
    kitMixer,
    matrix: createMatrix,
    lfoDisplay,
    drivePicture,
    eqPicture,
    reverbPicture,
    volumeGauge,
    rhythmBar,
    info: (ctx, item) => infoButton(ctx, item.text),
    stepLanes,
    rhythmControls,
    rhythmPlay,
    loadSample,
    presetBrowser: (ctx) => presetBrowser(ctx, presets),
  };
}
