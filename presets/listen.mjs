// Listening to the factory programs: renders each program's rhythm with
// kelo-render (--program), draws its spectrogram with sox, measures sample peak
// and integrated loudness (ffmpeg's ebur128) and strikes every pad the
// rhythm plays once on its own, so a pad that stays silent shows up.
//
//   node presets/listen.mjs --render build/bin/kelo-render [--out DIR]
//        [--only 0,5,27-33] [--no-pictures] [--jobs 2] [--check]
import { execFile } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { promisify } from "node:util";
import { parseMidi } from "midi-file";
import { GROOVE_LABELS, LISTS, PARAM_INDEX, SLOT_NOTES } from "../app/synths/kelo/params.mjs";
import { factoryPrograms } from "./expand.mjs";

const run = promisify(execFile);

export const RHYTHM = { bars: 4, bpm: 120, variation: 0, tail: 1 };
export { SLOT_NOTES };
export const LOUDNESS_WINDOW_DB = 6;
// A pad struck alone at its usual velocity must peak above this (-46 dBFS).
export const PAD_AUDIBLE = 0.005;

export const toDb = (linear) => 20 * Math.log10(linear);

// "Latin: Havana Nights" → "01-latin-havana-nights".
export function fileStem(index, name) {
  const words = name
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-|-$/g, "");
  return `${String(index).padStart(2, "0")}-${words}`;
}

// The groove a program plays, and its lanes that follow something else.
export function rhythmLabel(values) {
  const groove = GROOVE_LABELS[values[PARAM_INDEX.groove]] ?? "Rhythm";
  const others = {};
  for (let lane = 1; lane <= 8; lane += 1) {
    const mode = values[PARAM_INDEX[`r${lane}Mode`]];
    if (mode === 1) continue;
    const label = LISTS.laneRhythm.find((entry) => entry.value === mode)?.label ?? "Steps";
    others[label] = (others[label] ?? 0) + 1;
  }
  const rest = Object.entries(others).map(([label, count]) => `${count} ${label}`);
  if (rest.length === 0) return groove;
  const grooveLanes = 8 - Object.values(others).reduce((sum, count) => sum + count, 0);
  return grooveLanes > 0 ? `${groove} + ${rest.join(", ")}` : `lanes: ${rest.join(", ")}`;
}

function reportValue(report, key) {
  const match = new RegExp(`\\b${key}=([-0-9.]+)`).exec(report);
  if (!match) throw new Error(`no ${key} in "${report.trim()}"`);
  return Number(match[1]);
}

// The program's rhythm as the renderer plays it, with its pattern file.
export async function renderRhythm(render, index, wav, midi) {
  const { bars, bpm, variation, tail } = RHYTHM;
  const { stdout } = await run(render, [
    "--program", String(index), "--rhythm", String(bars), "--bpm", String(bpm),
    "--variation", String(variation), "--seconds", String(tail),
    "--midi", midi, "--out", wav, "--report",
  ]);
  return { peak: reportValue(stdout, "peak"), finite: reportValue(stdout, "finite") === 1 };
}

// Integrated loudness in LUFS (ffmpeg's running value at the end, to 0.001).
export async function integratedLoudness(wav) {
  const { stderr } = await run("ffmpeg", [
    "-hide_banner", "-nostats", "-i", wav,
    "-af", "ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I", "-f", "null", "-",
  ], { maxBuffer: 64 * 1024 * 1024 });
  const values = [...stderr.matchAll(/lavfi\.r128\.I=(-?[0-9.]+|-inf|inf|nan)/g)];
  if (values.length === 0) throw new Error(`ffmpeg measured nothing in ${wav}`);
  return Number(values[values.length - 1][1].replace("inf", "Infinity"));
}

// Pads struck by the pattern file, each with its median velocity (0 … 1).
export function padsInPattern(midiPath) {
  const midi = parseMidi(readFileSync(midiPath));
  const velocities = new Map();
  for (const event of midi.tracks.flat()) {
    if (event.type !== "noteOn" || event.velocity === 0) continue;
    const pad = SLOT_NOTES.indexOf(event.noteNumber) + 1;
    if (pad === 0) throw new Error(`note ${event.noteNumber} is no pad's`);
    if (!velocities.has(pad)) velocities.set(pad, []);
    velocities.get(pad).push(event.velocity / 127);
  }
  const pads = new Map();
  for (const [pad, list] of [...velocities].sort((a, b) => a[0] - b[0])) {
    list.sort((a, b) => a - b);
    pads.set(pad, { hits: list.length, velocity: list[Math.floor(list.length / 2)] });
  }
  return pads;
}

// Peak of one hit of a pad alone, at the program's own volume.
export async function padPeak(render, index, pad, velocity, wav) {
  const { stdout } = await run(render, [
    "--program", String(index), "--note", `0:${SLOT_NOTES[pad - 1]}:${velocity.toFixed(3)}`,
    "--seconds", "0.5", "--out", wav, "--report",
  ]);
  return reportValue(stdout, "peak");
}

// The mono mix up to 12 kHz, where a kit's parts are told apart, over 90 dB.
export async function spectrogram(wav, png, title) {
  await run("sox", [wav, "-n", "remix", "-", "rate", "24k",
    "spectrogram", "-x", "1200", "-y", "385", "-z", "90", "-t", title, "-o", png]);
}

// Everything about one program; files go to dir under the program's stem.
export async function listenToProgram(render, index, program, dir, { pictures = true } = {}) {
  const stem = join(dir, fileStem(index, program.name));
  const wav = `${stem}.wav`;
  const rhythm = await renderRhythm(render, index, wav, `${stem}.mid`);
  const lufs = await integratedLoudness(wav);
  const pads = [];
  for (const [pad, { hits, velocity }] of padsInPattern(`${stem}.mid`)) {
    const peak = await padPeak(render, index, pad, velocity, join(dir, `solo-${index}-${pad}.wav`));
    pads.push({ pad, hits, velocity, peak });
  }
  if (pictures) await spectrogram(wav, `${stem}.png`, `${index} ${program.name}`);
  return { index, name: program.name, rhythm: rhythmLabel(program.values), ...rhythm, lufs, pads, wav };
}

// What a program's measurements must satisfy, one text per fault.
export function faultsOf(result) {
  const faults = [];
  if (!result.finite) faults.push("has samples that are not finite");
  if (!(result.peak > 0)) faults.push("is silent");
  if (result.peak > 1) faults.push(`peaks at ${toDb(result.peak).toFixed(2)} dBFS, above 0 dBFS`);
  if (result.pads.length === 0) faults.push("plays no pad");
  for (const { pad, peak, velocity } of result.pads) {
    if (!(peak >= PAD_AUDIBLE)) {
      faults.push(`pad ${pad} is silent (${toDb(peak).toFixed(1)} dBFS at velocity ${velocity.toFixed(2)})`);
    }
  }
  return faults;
}

export function loudnessSpread(results) {
  const figures = results.map((result) => result.lufs);
  return { min: Math.min(...figures), max: Math.max(...figures), spread: Math.max(...figures) - Math.min(...figures) };
}

export function table(results) {
  const lines = [
    "| # | Program | Rhythm | Peak (dBFS) | Loudness (LUFS) |",
    "|---:|---|---|---:|---:|",
  ];
  for (const r of results) {
    lines.push(`| ${r.index} | ${r.name} | ${r.rhythm} | ${toDb(r.peak).toFixed(1)} | ${r.lufs.toFixed(1)} |`);
  }
  const { min, max, spread } = loudnessSpread(results);
  lines.push("", `Loudness from ${min.toFixed(1)} to ${max.toFixed(1)} LUFS: a window of ${spread.toFixed(2)} dB.`);
  return lines.join("\n");
}

// Runs the programs a few at a time, keeping list order in the results.
export async function listenToAll(render, dir, { only, pictures = true, jobs = 2 } = {}) {
  mkdirSync(dir, { recursive: true });
  const programs = factoryPrograms();
  const indices = only ?? programs.map((_, index) => index);
  const results = new Array(indices.length);
  let next = 0;
  async function worker() {
    while (next < indices.length) {
      const slot = next++;
      const index = indices[slot];
      results[slot] = await listenToProgram(render, index, programs[index], dir, { pictures });
    }
  }
  await Promise.all(Array.from({ length: Math.max(1, jobs) }, worker));
  return results;
}

function parseOnly(text) {
  return text.split(",").flatMap((part) => {
    const [from, to = from] = part.split("-").map(Number);
    return Array.from({ length: to - from + 1 }, (_, i) => from + i);
  });
}

async function main(args) {
  const options = { out: "listen", pictures: true, jobs: 2, check: false };
  for (let i = 0; i < args.length; i += 1) {
    const arg = args[i];
    if (arg === "--render") options.render = args[++i];
    else if (arg === "--out") options.out = args[++i];
    else if (arg === "--only") options.only = parseOnly(args[++i]);
    else if (arg === "--jobs") options.jobs = Number(args[++i]);
    else if (arg === "--no-pictures") options.pictures = false;
    else if (arg === "--check") options.check = true;
    else throw new Error(`unknown argument "${arg}"`);
  }
  if (!options.render) throw new Error("--render PATH (kelo-render) is needed");
  const results = await listenToAll(options.render, options.out, options);
  const text = table(results);
  writeFileSync(join(options.out, "loudness.md"), `${text}\n`);
  console.log(text);
  let failed = false;
  for (const result of results) {
    for (const fault of faultsOf(result)) {
      console.log(`${result.index} ${result.name}: ${fault}`);
      failed = true;
    }
  }
  if (results.length > 1 && loudnessSpread(results).spread > LOUDNESS_WINDOW_DB) {
    console.log(`loudness spreads over more than ${LOUDNESS_WINDOW_DB} dB`);
    failed = true;
  }
  console.log(`\nFiles in ${options.out}: NN-name.wav, .png (spectrogram), .mid (pattern), loudness.md`);
  if (options.check && failed) process.exit(1);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(`listen: ${error.message}`);
    process.exit(2);
  });
}
