// Listening to the factory programs: renders each program's rhythm with
// kelo-render (--program), draws its spectrogram with sox, measures sample peak
// and integrated loudness (ffmpeg's ebur128) and strikes every pad the
// rhythm plays once on its own, so a pad that stays silent shows up.
//
// The headroom sweep (--sweep) plays every take of every program for longer,
// finds each program's loudest take and works out the volume that brings it
// under the headroom line.
//
//   node presets/listen.mjs --render build/bin/kelo-render [--out DIR]
//        [--only 0,5,27-33] [--no-pictures] [--jobs 2] [--check]
//   node presets/listen.mjs --sweep --render build/bin/kelo-render [--out DIR]
//        [--only 0,5,27-33] [--jobs 2] [--check] [--save-takes] [--blocks 128,100,64]
import { execFile } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { promisify } from "node:util";
import { parseMidi } from "midi-file";
import { GROOVE_LABELS, LISTS, PARAM_INDEX, SLOT_NOTES } from "../app/synths/kelo/params.mjs";
import { factoryPrograms } from "./expand.mjs";
import { FACTORY_PRESETS } from "./factory.mjs";

const run = promisify(execFile);

export const RHYTHM = { bars: 4, bpm: 120, variation: 0, tail: 1 };
export { SLOT_NOTES };
export const LOUDNESS_WINDOW_DB = 6;
// A pad struck alone at its usual velocity must peak above this (-46 dBFS).
export const PAD_AUDIBLE = 0.005;

// The headroom sweep: every take, twice the bars, the same tempo. A take the
// 4-bar listen never plays can still land its loudest hits together.
export const SWEEP = { bars: 8, bpm: 120, takes: 8, tail: 1 };
// Every program's loudest take peaks at or below this; volumes the sweep
// proposes leave a margin under it for small changes in the engine's sound.
export const HEADROOM_DBFS = -1;
export const HEADROOM_MARGIN_DB = 0.3;
// The rows whose every value is fixed, volume included: the sweep measures
// them but neither holds them to the headroom line nor proposes a volume.
export const FIXED_PROGRAMS = [
  "Electronic: Init", "Latin: Havana Nights", "Industrial & Schranz: Schranz Hammer",
  "Euclid & glitch: Glitch Insects",
];
// The two loudest takes of each program as the last sweep found them; the
// headroom test renders these.
export const LOUDEST_TAKES_FILE = new URL("./tests/loudest-takes.json", import.meta.url);

export const toDb = (linear) => 20 * Math.log10(linear);
export const takeLetter = (take) => String.fromCharCode(65 + take);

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

// One take of the program's rhythm, from bar 0, for the given bars plus the
// tail, rendered in engine calls of at most `block` frames.
export async function renderTake(render, index, take, bars, wav, block = 128) {
  const { bpm, tail } = SWEEP;
  const { stdout } = await run(render, [
    "--program", String(index), "--rhythm", String(bars), "--bpm", String(bpm),
    "--variation", String(take), "--seconds", String(tail), "--block", String(block),
    "--out", wav, "--report",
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

const isFixed = (result) => result.fixed ?? FIXED_PROGRAMS.includes(result.name);

// The loudness window the figures must fit: LOUDNESS_WINDOW_DB, or the fixed
// rows' own span where that is wider. The fixed rows' values are given (their
// volume included), so no tuning can narrow their span: when the engine's
// sound spreads them over more than LOUDNESS_WINDOW_DB, they set the window,
// from the quietest fixed row to the loudest, and every other program must lie
// inside it. A window just as wide as the fixed rows' span can only hold every
// figure when it runs from their quietest to their loudest, so the one test
// "spread <= width" says both.
export function loudnessWindow(results) {
  const fixed = results.filter(isFixed);
  const fixedSpread = fixed.length > 1 ? loudnessSpread(fixed).spread : 0;
  const width = Math.max(LOUDNESS_WINDOW_DB, fixedSpread);
  const { min, max, spread } = loudnessSpread(results);
  return { min, max, spread, width, fixedSpread, fits: spread <= width };
}

// The window's width as text: "6 dB", or "6.09 dB (the fixed rows' span)".
export const windowText = ({ width, fixedSpread }) =>
  fixedSpread > LOUDNESS_WINDOW_DB ? `${width.toFixed(2)} dB (the fixed rows' span)` : `${width} dB`;

export function table(results) {
  const lines = [
    "| # | Program | Rhythm | Peak (dBFS) | Loudness (LUFS) |",
    "|---:|---|---|---:|---:|",
  ];
  for (const r of results) {
    lines.push(`| ${r.index} | ${r.name} | ${r.rhythm} | ${toDb(r.peak).toFixed(1)} | ${r.lufs.toFixed(1)} |`);
  }
  const loudness = loudnessWindow(results);
  const { min, max, spread } = loudness;
  lines.push("", `Loudness from ${min.toFixed(1)} to ${max.toFixed(1)} LUFS: a spread of ${spread.toFixed(2)} dB ` +
    `in a window of ${windowText(loudness)}.`);
  return lines.join("\n");
}

// Calls work(item) for every item, a few at a time; results in item order.
export async function inPool(items, jobs, work) {
  const results = new Array(items.length);
  let next = 0;
  async function worker() {
    while (next < items.length) {
      const slot = next++;
      results[slot] = await work(items[slot]);
    }
  }
  await Promise.all(Array.from({ length: Math.max(1, jobs) }, worker));
  return results;
}

// Runs the programs a few at a time, keeping list order in the results.
export async function listenToAll(render, dir, { only, pictures = true, jobs = 2 } = {}) {
  mkdirSync(dir, { recursive: true });
  const programs = factoryPrograms();
  const indices = only ?? programs.map((_, index) => index);
  return inPool(indices, jobs, (index) => listenToProgram(render, index, programs[index], dir, { pictures }));
}

// The headroom sweep over the given programs: the peak of every take over
// SWEEP.bars, and the loudness the listen measures (take 0, 4 bars), so the
// window can be checked against the proposed volumes. The voices share one
// noise stream, so where the engine calls are cut moves the noise under each
// hit and with it the peaks; with several block sizes a take's peak is the
// highest of its renders.
export async function sweepAll(render, dir, { only, jobs = 2, blocks = [128] } = {}) {
  mkdirSync(dir, { recursive: true });
  const programs = factoryPrograms();
  const indices = only ?? programs.map((_, index) => index);
  const renders = indices.flatMap((index) =>
    Array.from({ length: SWEEP.takes }, (_, take) => ({ index, take })));
  const peaks = await inPool(renders, jobs, async ({ index, take }) => {
    let peak = 0;
    let finite = true;
    for (const block of blocks) {
      const wav = join(dir, `sweep-${index}-${take}.wav`);
      const result = await renderTake(render, index, take, SWEEP.bars, wav, block);
      rmSync(wav, { force: true });
      peak = Math.max(peak, result.peak);
      finite &&= result.finite;
    }
    return { peak, finite };
  });
  const loudness = await inPool(indices, jobs, async (index) => {
    const stem = join(dir, `sweep-${index}`);
    await renderRhythm(render, index, `${stem}.wav`, `${stem}.mid`);
    const lufs = await integratedLoudness(`${stem}.wav`);
    rmSync(`${stem}.wav`, { force: true });
    rmSync(`${stem}.mid`, { force: true });
    return lufs;
  });
  return indices.map((index, slot) => {
    const takes = peaks.slice(slot * SWEEP.takes, (slot + 1) * SWEEP.takes);
    const take = takes.reduce((best, result, i) => (result.peak > takes[best].peak ? i : best), 0);
    const name = programs[index].name;
    return {
      index, name, file: `presets/${FACTORY_PRESETS[index].category}.mjs`,
      volume: programs[index].values[PARAM_INDEX.volume],
      fixed: FIXED_PROGRAMS.includes(name),
      peaks: takes.map((result) => result.peak),
      finite: takes.every((result) => result.finite),
      take, peak: takes[take].peak, lufs: loudness[slot],
    };
  });
}

// The volume that brings a program's loudest take to the headroom line less
// the margin (the output gain is linear in the volume, after every effect),
// to the nearest hundredth, as presets are written: within 0.15 dB of the aim
// for volumes from 0.3 up, so well under the line. Null when the program is
// fixed or already under the line.
export function proposedVolume(result) {
  if (result.fixed || !(toDb(result.peak) > HEADROOM_DBFS)) return null;
  const gain = 10 ** ((HEADROOM_DBFS - HEADROOM_MARGIN_DB - toDb(result.peak)) / 20);
  return Math.round(result.volume * gain * 100) / 100;
}

// The sweep's result as the program would sound at the proposed volume.
export function withProposedVolume(result) {
  const volume = proposedVolume(result);
  if (volume === null) return result;
  const gain = volume / result.volume;
  return {
    ...result, volume, peak: result.peak * gain, peaks: result.peaks.map((peak) => peak * gain),
    lufs: result.lufs + toDb(gain),
  };
}

// What the sweep's figures must satisfy, one text per fault.
export function headroomFaultsOf(result) {
  const faults = [];
  if (!result.finite) faults.push("has samples that are not finite");
  if (!result.fixed && toDb(result.peak) > HEADROOM_DBFS) {
    const peak = toDb(result.peak).toFixed(2);
    faults.push(`take ${takeLetter(result.take)} peaks at ${peak} dBFS, above ${HEADROOM_DBFS} dBFS`);
  }
  return faults;
}

const dbText = (db) => (db > 0 ? `+${db.toFixed(1)}` : db.toFixed(1));

export function sweepTable(results, { blocks = [128] } = {}) {
  const { bars, bpm, takes } = SWEEP;
  const target = HEADROOM_DBFS - HEADROOM_MARGIN_DB;
  const lines = [
    `Loudest of ${takes} takes over ${bars} bars at ${bpm} bpm, rendered in blocks of ${blocks.join(", ")} frames; ` +
      `loudness of take A over ${RHYTHM.bars} bars.`,
    `Proposed volumes bring a loudest take above ${dbText(HEADROOM_DBFS)} dBFS to ${dbText(target)} dBFS.`,
    "",
    "| # | Program | Loudest take | Peak (dBFS) | Takes above " + `${dbText(HEADROOM_DBFS)} dBFS` +
      " | Loudness (LUFS) | Volume | Proposed volume | Change | File |",
    "|---:|---|:---:|---:|---:|---:|---:|---:|---:|---|",
  ];
  for (const r of results) {
    const above = r.peaks.filter((peak) => toDb(peak) > HEADROOM_DBFS).length;
    const volume = proposedVolume(r);
    const change = volume === null ? "" : (volume - r.volume).toFixed(2);
    const proposed = volume === null ? (r.fixed ? "fixed" : "") : volume.toFixed(2);
    lines.push(`| ${r.index} | ${r.name} | ${takeLetter(r.take)} | ${dbText(toDb(r.peak))} | ${above} | ` +
      `${r.lufs.toFixed(1)} | ${r.volume.toFixed(2)} | ${proposed} | ${change} | ${r.file} |`);
  }
  const summary = (list, when) => {
    const held = list.filter((r) => !r.fixed);
    const over = held.filter((r) => toDb(r.peak) > HEADROOM_DBFS).length;
    const loudness = loudnessWindow(list);
    const { min, max, spread } = loudness;
    const parts = [
      `${when}: ${over} of ${held.length} programs (fixed rows aside) above ${dbText(HEADROOM_DBFS)} dBFS`,
    ];
    if (held.length > 0) {
      const worst = held.reduce((a, b) => (b.peak > a.peak ? b : a));
      const take = takeLetter(worst.take);
      parts.push(`the loudest ${worst.index} ${worst.name}, take ${take} at ${dbText(toDb(worst.peak))} dBFS`);
    }
    parts.push(`loudness from ${min.toFixed(1)} to ${max.toFixed(1)} LUFS, a spread of ${spread.toFixed(2)} dB ` +
      `in a window of ${windowText(loudness)}`);
    return `${parts.join("; ")}.`;
  };
  lines.push("", summary(results, "Now"));
  if (results.some((r) => proposedVolume(r) !== null)) {
    const proposed = results.map(withProposedVolume);
    lines.push(summary(proposed, "At the proposed volumes"));
    const loudness = loudnessWindow(proposed);
    const floor = loudness.max - loudness.width;
    const below = proposed.filter((r) => r.lufs < floor);
    if (below.length > 0) {
      lines.push("", `Below the window of ${windowText(loudness)} (${floor.toFixed(1)} LUFS) at the proposed volume: ` +
        "their loudest hits stand too far above their loudness for the volume alone, so a sound value " +
        "(the level of the pad whose hits make the peak) has to give: " +
        below.map((r) => `${r.index} ${r.name} (${r.lufs.toFixed(1)} LUFS)`).join(", ") + ".");
    }
  }
  return lines.join("\n");
}

// The two loudest takes of each program held to the headroom line, loudest
// first, for the headroom test: the runner-up keeps it honest when a small
// change in the sound swaps the two.
export function loudestTakes(results) {
  return results.filter((r) => !r.fixed).map(({ index, name, peaks }) => {
    const order = peaks.map((peak, take) => ({ peak, take })).sort((a, b) => b.peak - a.peak);
    return { index, name, takes: order.slice(0, 2).map(({ take }) => take) };
  });
}

// loudestTakes as JSON, one program a line.
export const loudestTakesText = (results) =>
  `[\n${loudestTakes(results).map((entry) => `  ${JSON.stringify(entry)}`).join(",\n")}\n]\n`;

function parseOnly(text) {
  return text.split(",").flatMap((part) => {
    const [from, to = from] = part.split("-").map(Number);
    return Array.from({ length: to - from + 1 }, (_, i) => from + i);
  });
}

// Prints each program's faults (as `faultsIn` finds them) and a loudness
// spread wider than the window; true when there was any.
function printFaults(results, faultsIn) {
  let failed = false;
  for (const result of results) {
    for (const fault of faultsIn(result)) {
      console.log(`${result.index} ${result.name}: ${fault}`);
      failed = true;
    }
  }
  const loudness = loudnessWindow(results);
  if (results.length > 1 && !loudness.fits) {
    console.log(`loudness spreads over ${loudness.spread.toFixed(2)} dB, more than the window of ${windowText(loudness)}`);
    failed = true;
  }
  return failed;
}

async function listen(options) {
  const results = await listenToAll(options.render, options.out, options);
  const text = table(results);
  writeFileSync(join(options.out, "loudness.md"), `${text}\n`);
  console.log(text);
  const failed = printFaults(results, faultsOf);
  console.log(`\nFiles in ${options.out}: NN-name.wav, .png (spectrogram), .mid (pattern), loudness.md`);
  return failed;
}

async function sweep(options) {
  const results = await sweepAll(options.render, options.out, options);
  const text = sweepTable(results, options);
  writeFileSync(join(options.out, "headroom.md"), `${text}\n`);
  writeFileSync(join(options.out, "headroom.json"), `${JSON.stringify(results, null, 1)}\n`);
  console.log(text);
  const failed = printFaults(results, headroomFaultsOf);
  if (options.saveTakes) {
    writeFileSync(LOUDEST_TAKES_FILE, loudestTakesText(results));
    console.log(`\nLoudest takes written to ${LOUDEST_TAKES_FILE.pathname}`);
  }
  console.log(`\nFiles in ${options.out}: headroom.md, headroom.json`);
  return failed;
}

async function main(args) {
  const options = {
    out: "listen", pictures: true, jobs: 2, check: false, sweep: false, saveTakes: false, blocks: [128],
  };
  for (let i = 0; i < args.length; i += 1) {
    const arg = args[i];
    if (arg === "--render") options.render = args[++i];
    else if (arg === "--out") options.out = args[++i];
    else if (arg === "--only") options.only = parseOnly(args[++i]);
    else if (arg === "--jobs") options.jobs = Number(args[++i]);
    else if (arg === "--no-pictures") options.pictures = false;
    else if (arg === "--check") options.check = true;
    else if (arg === "--sweep") options.sweep = true;
    else if (arg === "--save-takes") options.saveTakes = true;
    else if (arg === "--blocks") options.blocks = args[++i].split(",").map(Number);
    else throw new Error(`unknown argument "${arg}"`);
  }
  if (!options.render) throw new Error("--render PATH (kelo-render) is needed");
  if (options.saveTakes && !options.sweep) throw new Error("--save-takes goes with --sweep");
  if (options.saveTakes && (options.only || options.blocks.join() !== "128")) {
    // The headroom test renders every program in blocks of 128 frames.
    throw new Error("--save-takes needs every program in blocks of 128 frames: leave out --only and --blocks");
  }
  const failed = options.sweep ? await sweep(options) : await listen(options);
  if (options.check && failed) process.exit(1);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  main(process.argv.slice(2)).catch((error) => {
    console.error(`listen: ${error.message}`);
    process.exit(2);
  });
}
