// The host object: the panel's one way to the plug-in.
import { RHYTHM_KEY } from "../../app/synths/kelo/params.mjs";
import { HOST } from "./bridge.mjs";

export { RHYTHM_KEY };
const LISTEN_MS = 3500;

// Bars to write, by the host-side `patternBars` position.
export const PATTERN_BARS = [1, 2, 4, 8, 16, 32];
const WRITE_TRIGGER_MS = 120;
const WROTE_TEXT = "Wrote the MIDI pattern to Documents/Kelo Patterns: drag it into a clip";

// The page's rhythm play state (the Play rhythm button drives it): the
// sounding rhythm key (null for none), Loop, the play-once bars and the time
// of the last Play or Stop.
export function createRhythmState() {
  const listeners = new Set();
  return {
    playing: false,
    note: null,
    loop: true,
    bars: 4,
    lastToggle: -Infinity,
    onChange: (listener) => listeners.add(listener),
    changed() {
      for (const listener of listeners) listener();
    },
    // The plug-in says the rhythm ended (a play-once pass ran out).
    stopped() {
      this.playing = false;
      this.note = null;
      this.changed();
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
    // The plug-in writes the file when it sees the trigger flip.
    writeRhythm(_track, _pattern, bars, _notes, _target, variation) {
      bridge.sendHost(HOST.patternBars, Math.max(0, PATTERN_BARS.indexOf(bars)));
      bridge.sendHost(HOST.variation, variation);
      setTimeout(() => bridge.sendHost(HOST.writePattern, (bridge.trigger() + 1) % 2), WRITE_TRIGGER_MS);
      notify(WROTE_TEXT);
    },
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
