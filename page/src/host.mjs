// The host object: the panel's one way to the plug-in.
import { RHYTHM_KEY } from "../../app/synths/kelo/params.mjs";

export { RHYTHM_KEY };
const LISTEN_MS = 3500;

// The page's rhythm play state (the Play rhythm button drives it).
export function createRhythmState() {
  const listeners = new Set();
  return {
    playing: false,
    lastToggle: -Infinity,
    onChange: (listener) => listeners.add(listener),
    stopped() {
      this.playing = false;
      for (const listener of listeners) listener();
    },
  };
}

export function createHost({ bridge, glue, notify, dialog, rhythm, syncPadSamples = () => {}, pickSample = () => {} }) {
  let releaseTimer = 0;

  function playNote(track, note, velocity) {
    // A rhythm key would cut the rhythm the page is playing.
    if (note >= RHYTHM_KEY && rhythm.playing) return;
    glue.setState("note", `${note} ${velocity}`);
  }

  // The rhythm key sounds for `ms`; a new call restarts the time.
  function soundRhythmKey(ms) {
    if (rhythm.playing) return;
    playNote(null, RHYTHM_KEY, 0.9);
    clearTimeout(releaseTimer);
    releaseTimer = setTimeout(() => playNote(null, RHYTHM_KEY, 0), ms);
  }

  function patchChanged(track) {
    bridge.sendPatch(track.output.patch);
    syncPadSamples(track);
  }

  return {
    patchChanged,
    presetLoaded: patchChanged,
    playNote,
    listen: () => soundRhythmKey(LISTEN_MS),
    // Writing the MIDI pattern arrives with the pattern view.
    writeRhythm() {},
    pickSample,
    drumTracks: () => [],
    notify,
    askChoice: (question, buttons = ["Yes", "No"]) =>
      dialog({ title: question, buttons }).then((result) => result.index),
    monitor() {},
    closed() {},
    tables: () => Promise.resolve(),
    style: () => "",
    // The page's own additions.
    dialog,
    soundRhythmKey,
    hostParam: bridge.hostParam,
    sendHost: bridge.sendHost,
    rhythm,
  };
}
