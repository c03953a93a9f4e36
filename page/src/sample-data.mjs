// A pad recording's data: one channel of 32-bit little-endian floats at
// 48000 frames per second, at most 3 seconds. Pure arithmetic, no DOM.
import { PAD_SAMPLE_FRAMES } from "../../app/synths/kelo/params.mjs";

export const PAD_RATE = 48000;
export const PAD_FRAMES = PAD_SAMPLE_FRAMES;
// Longer files get a word that only their start plays (a little slack over 3 s).
export const LONG_SECONDS = 3.05;
const ID_CHARS = 5;

// The pad's frames from decoded channels (arrays of equal length) at `rate`:
// each frame the channel average of the linear interpolation at i × r. The
// last decoded sample never starts a frame, so L samples at 48000 Hz give
// L - 1 frames. Nothing is trimmed or normalised.
export function padFrames(channels, rate) {
  const length = channels.length ? channels[0].length : 0;
  const r = rate / PAD_RATE;
  const count = Math.max(0, Math.min(PAD_FRAMES, Math.floor((length - 1) / r)));
  const frames = new Float32Array(count);
  for (let i = 0; i < count; i++) {
    const x = i * r;
    const at = Math.floor(x);
    const fraction = x - at;
    const next = Math.min(at + 1, length - 1);
    let sum = 0;
    for (const channel of channels) sum += channel[at] + (channel[next] - channel[at]) * fraction;
    frames[i] = sum / channels.length;
  }
  return frames;
}

// The frames as little-endian bytes, whatever the machine's own order.
export function frameBytes(frames) {
  const bytes = new Uint8Array(frames.length * 4);
  const view = new DataView(bytes.buffer);
  frames.forEach((value, i) => view.setFloat32(i * 4, value, true));
  return bytes;
}

// "pad-", the time in base 36, "-", five base-36 characters of a random number.
export function sampleId(now = Date.now(), random = Math.random()) {
  const tail = Math.floor(random * 36 ** ID_CHARS).toString(36).padStart(ID_CHARS, "0");
  return `pad-${now.toString(36)}-${tail}`;
}

// A file's name without its last extension, or "Sample" when nothing is left.
export function sampleName(fileName) {
  const dot = fileName.lastIndexOf(".");
  return (dot >= 0 ? fileName.slice(0, dot) : fileName) || "Sample";
}
