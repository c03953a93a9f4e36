// Pad recordings: the sample cache, synchronising the pads with the plug-in
// and the plug-in's deliveries. The patch only names a recording (its entry
// in `padSamples`); the data lives here, as Base64 text by id, for the
// page's life.
import { base64ToText, textToBase64 } from "./base64.mjs";
import { recordingOf } from "./pads.mjs";
import { LONG_SECONDS } from "./sample-data.mjs";
import { chooseAudioFile, decodeAudioFile } from "./sample-decode.mjs";

export const PADS = 8;
// Every upload message stays small: a full recording is 12 parts.
export const PAD_PART_CHARS = 65536;

// `send` posts a page message, `track` and `redraw` reach the panel's track
// and its (debounced) redraw, `notify` shows the toast.
export function createSamples({ send, track, redraw, notify }) {
  const cache = new Map();
  // The id the plug-in is known to hold for each pad ("" for none).
  const lastSent = Array(PADS + 1).fill("");
  // The recording the plug-in is handing over: { pad, id, name, chunks }.
  let incoming = null;

  // After the changed values: each pad whose recording differs from what the
  // plug-in holds gets it, or is cleared. A recording missing from the cache
  // cannot go; its pad is tried again on the next change.
  function sync(edited) {
    const { patch } = edited.output;
    for (let n = 1; n <= PADS; n++) {
      const entry = recordingOf(patch, n);
      const id = entry?.id ?? "";
      if (id === lastSent[n] || (id && !cache.has(id))) continue;
      lastSent[n] = id;
      if (!id) {
        send(`plugin padclear ${n}`);
        continue;
      }
      send(`plugin padbegin ${n}|${id}|${textToBase64(String(entry.name ?? ""))}`);
      const data = cache.get(id);
      for (let at = 0; at < data.length; at += PAD_PART_CHARS) {
        send(`plugin padpart ${data.slice(at, at + PAD_PART_CHARS)}`);
      }
      send("plugin padend");
    }
  }

  // The plug-in's head: Base64 of "n|id|Base64 name". It replaces any
  // unfinished recording; one that cannot be read leaves none.
  function head(value) {
    incoming = null;
    let text;
    try {
      text = base64ToText(String(value));
    } catch {
      return;
    }
    const first = text.indexOf("|");
    const second = text.indexOf("|", first + 1);
    if (first < 0 || second < 0) return;
    let name = "";
    try {
      name = base64ToText(text.slice(second + 1));
    } catch {
      // An unreadable name counts as none.
    }
    incoming = { pad: Number(text.slice(0, first)), id: text.slice(first + 1, second), name, chunks: [] };
  }

  function part(value) {
    incoming?.chunks.push(String(value));
  }

  // Base64 of the pad number: the recording is finished if it is for that
  // pad; otherwise that pad has none. Either way nothing goes back.
  function done(value) {
    const finished = incoming;
    incoming = null;
    let n;
    try {
      n = Number(base64ToText(String(value)));
    } catch {
      return;
    }
    if (!Number.isInteger(n) || n < 1 || n > PADS) return;
    const patch = track().output.patch;
    const entries = (patch.padSamples ??= {});
    if (finished?.pad === n && finished.id) {
      cache.set(finished.id, finished.chunks.join(""));
      entries[n] = { id: finished.id, name: finished.name || "Sample" };
      lastSent[n] = finished.id;
    } else {
      delete entries[n];
      lastSent[n] = "";
    }
    redraw();
  }

  // The file picker; `callback` gets the new entry { id, name } once the file
  // is decoded and its data cached. A file that is not audio changes nothing.
  function pick(callback) {
    chooseAudioFile(async (file) => {
      let recording;
      try {
        recording = await decodeAudioFile(file);
      } catch (error) {
        console.warn("Kelo: the file did not load", error);
        notify("This file could not be read as audio");
        return;
      }
      cache.set(recording.id, recording.base64);
      callback({ id: recording.id, name: recording.name });
      if (recording.seconds > LONG_SECONDS) notify("Kelo plays the first 3 seconds of it");
    });
  }

  return {
    handlers: { windowPadHead: head, windowPadPart: part, windowPadDone: done },
    sync,
    pick,
  };
}
