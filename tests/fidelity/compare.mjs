// Checks that renders of one scenario are bit-identical and not trivially so:
// the first file must be finite and audible. Reports the first differing
// sample of each file that differs from the first.
//   node compare.mjs NAME=FILE NAME=FILE ...
import { readFileSync } from "node:fs";

const MIN_PEAK = 0.01;

const renders = process.argv.slice(2).map((argument) => {
  const [name, path] = argument.includes("=") ? argument.split("=", 2) : [argument, argument];
  const bytes = readFileSync(path);
  return { name, bytes, floats: new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2) };
});
if (renders.length < 2) {
  console.error("usage: node compare.mjs NAME=FILE NAME=FILE ...");
  process.exit(2);
}

const [reference, ...others] = renders;
let failed = false;

let peak = 0;
for (const value of reference.floats) {
  if (!Number.isFinite(value)) {
    console.error(`${reference.name}: contains ${value}`);
    failed = true;
    break;
  }
  peak = Math.max(peak, Math.abs(value));
}
if (peak < MIN_PEAK) {
  console.error(`${reference.name}: peak ${peak} below ${MIN_PEAK}: nothing to compare`);
  failed = true;
}

const frames = reference.floats.length / 2;
for (const render of others) {
  if (render.bytes.length !== reference.bytes.length) {
    console.error(`${render.name}: ${render.bytes.length} bytes, ${reference.name}: ${reference.bytes.length}`);
    failed = true;
    continue;
  }
  if (render.bytes.equals(reference.bytes)) continue;
  const a = new Uint32Array(reference.bytes.buffer, reference.bytes.byteOffset, reference.floats.length);
  const b = new Uint32Array(render.bytes.buffer, render.bytes.byteOffset, render.floats.length);
  let first = -1;
  let count = 0;
  for (let i = 0; i < a.length; i++) {
    if (a[i] !== b[i]) {
      if (first < 0) first = i;
      count++;
    }
  }
  const frame = first >> 1;
  const channel = first & 1 ? "right" : "left";
  console.error(
    `${render.name} differs from ${reference.name} in ${count} samples; first at frame ${frame} ` +
      `(${channel}): ${render.floats[first]} vs ${reference.floats[first]}`,
  );
  failed = true;
}

if (failed) process.exit(1);
console.log(`${renders.map((r) => r.name).join(", ")}: ${frames} frames, bit-identical (peak ${peak.toFixed(3)})`);
