// Picking an audio file and decoding it into a pad recording with the
// browser's own decoder.
import { bytesToBase64 } from "./base64.mjs";
import { frameBytes, PAD_RATE, padFrames, sampleId, sampleName } from "./sample-data.mjs";

export const AUDIO_FILES = "audio/*,.wav,.mp3,.ogg,.flac,.aif,.aiff,.m4a";

// The open picker's input, held until it answers: nothing else refers to it,
// and its answer must not be lost to garbage collection.
let pending = null;

// Opens the file picker; `chosen` gets the file (never called without one).
// Must run inside the press that asked for it: browsers open pickers only then.
export function chooseAudioFile(chosen) {
  const input = document.createElement("input");
  input.type = "file";
  input.accept = AUDIO_FILES;
  input.addEventListener("change", () => {
    pending = null;
    const file = input.files?.[0];
    if (file) chosen(file);
  });
  input.addEventListener("cancel", () => (pending = null));
  pending = input;
  input.click();
}

// The file as a recording: { id, name, base64, seconds } (seconds: the decoded
// length, before the cut to 3 s). Rejects when the file is not audio.
export async function decodeAudioFile(file) {
  const encoded = await file.arrayBuffer();
  // The decoder resamples to its context's rate.
  const context = new OfflineAudioContext(1, 1, PAD_RATE);
  const audio = await context.decodeAudioData(encoded);
  const channels = Array.from({ length: audio.numberOfChannels }, (_, c) => audio.getChannelData(c));
  return {
    id: sampleId(),
    name: sampleName(file.name),
    base64: bytesToBase64(frameBytes(padFrames(channels, audio.sampleRate))),
    seconds: audio.length / audio.sampleRate,
  };
}
