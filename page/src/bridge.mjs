// The parameter traffic between the page and the plug-in: the host-side copy
// of parameters 0 to 4, the last-known host values of the 226 engine
// parameters, sending the patch and receiving host reports.
import { HOST_SIDE_PARAMS } from "../../app/synths/kelo/params.mjs";
import { createParameterSender } from "./gesture.mjs";
import { clampHostValue, engineToHost, hostToPatch, hostValues } from "./host-values.mjs";

export const FIRST_ENGINE_INDEX = 5;
export const HOST = { rhythm: 0, variation: 1, patternBars: 2, writePattern: 3, running: 4 };
const CHANGED = 0.000001;

// `track()` gives the edited track; `redraw()` schedules a panel redraw;
// `rhythm` is the page's rhythm play state ({ playing, lastToggle });
// `presetPatch()` the patch of the preset the track is on.
export function createBridge({ definition, glue, clock, track, redraw, rhythm, presetPatch }) {
  const sender = createParameterSender(glue, clock);
  const host = HOST_SIDE_PARAMS.map((param) => param.default);
  let trigger = 0;
  const lastKnown = definition.params.map((param, t) =>
    engineToHost(definition, param, definition.patchToValues({})[t]),
  );

  // Sends every engine parameter whose host value changed, in parameter order.
  function sendPatch(patch) {
    hostValues(definition, patch).forEach((value, t) => {
      if (Math.abs(value - lastKnown[t]) < CHANGED) return;
      lastKnown[t] = value;
      sender.send(FIRST_ENGINE_INDEX + t, value);
    });
  }

  // A host-side parameter (0 to 4) changed by the page.
  function sendHost(index, value) {
    host[index] = value;
    if (index === HOST.writePattern) trigger = value;
    sender.send(index, value);
  }

  function parameterChanged(index, value) {
    index = Number(index);
    value = Number(value);
    if (!Number.isInteger(index) || index < 0 || Number.isNaN(value)) return;
    if (sender.isEcho(index)) return;
    if (index === HOST.writePattern) {
      trigger = Math.round(value);
      host[index] = value;
      return;
    }
    if (index === HOST.running) {
      host[index] = value;
      if (value < 0.5 && rhythm.playing && clock.now() - rhythm.lastToggle > 800) {
        rhythm.stopped();
      }
      return;
    }
    if (index < FIRST_ENGINE_INDEX) {
      if (Math.abs(value - host[index]) > CHANGED) {
        host[index] = value;
        redraw();
      }
      return;
    }
    const t = index - FIRST_ENGINE_INDEX;
    const param = definition.params[t];
    if (!param) return;
    // What the page keeps, shows and sends back is always a value the
    // parameter can take.
    value = clampHostValue(definition, param, value);
    if (value === null || Math.abs(value - lastKnown[t]) < CHANGED) return;
    lastKnown[t] = value;
    const output = track().output;
    output.patch[param.key] = hostToPatch(definition, param, value);
    // A project opening on a program sends that program's own values: only a
    // value the preset does not have makes the sound an edited one.
    if (!output.edited && differsFromPreset(t, value)) output.edited = true;
    redraw();
  }

  function differsFromPreset(t, value) {
    const preset = hostValues(definition, presetPatch())[t];
    return Math.abs(value - preset) >= CHANGED;
  }

  return {
    sendPatch,
    sendHost,
    parameterChanged,
    hostParam: (index) => host[index],
    trigger: () => trigger,
  };
}
