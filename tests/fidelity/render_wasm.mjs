// Renders a scenario (see scenario.h for the script) with the engine's
// WebAssembly module, as the page loads it, and writes raw interleaved float32.
//   node render_wasm.mjs MODULE.wasm PARAMS.mjs SCENARIO OUTPUT
import { readFileSync, writeFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const BLOCK_FRAMES = 128;
const PAD_COUNT = 8;
const PAD_SAMPLE_FRAMES = 144000;
const PAD_BLOCK_LENGTH = PAD_SAMPLE_FRAMES + 1;

function fail(message) {
  console.error(`render_wasm: ${message}`);
  process.exit(1);
}

function parseNumber(text) {
  const value = Number(text);
  return text.trim() !== "" && Number.isFinite(value) ? value : null;
}

function parseInteger(text, low, high) {
  const value = parseNumber(text);
  return value !== null && Number.isInteger(value) && value >= low && value <= high ? value : null;
}

// The same commands and checks as parseScenario in scenario.cpp.
function parseScenario(text, keyIndex) {
  const scenario = { rate: 48000, commands: [] };
  let first = true;
  text.split("\n").forEach((raw, lineIndex) => {
    const words = raw.replace(/#.*/, "").trim().split(/\s+/).filter(Boolean);
    if (words.length === 0) return;
    const where = `line ${lineIndex + 1}`;
    const [name, ...args] = words;
    const count = { rate: 1, set: 2, note: 2, off: 1, tempo: 1, modwheel: 1, aftertouch: 1, sample: 3, render: 2, pattern: 2 }[name];
    if (count === undefined) fail(`${where}: unknown command: ${name}`);
    if (args.length !== count) fail(`${where}: ${name} takes ${count} argument(s)`);
    const number = (at) => parseNumber(args[at]) ?? fail(`${where}: not a number: ${args[at]}`);
    const integer = (at, low, high) =>
      parseInteger(args[at], low, high) ?? fail(`${where}: not an integer from ${low} to ${high}: ${args[at]}`);
    switch (name) {
      case "rate":
        if (!first) fail(`${where}: rate must be the first command`);
        scenario.rate = number(0);
        break;
      case "set": {
        const index = keyIndex.get(args[0]);
        if (index === undefined) fail(`${where}: unknown parameter key: ${args[0]}`);
        let value;
        if (args[1].startsWith("@")) {
          // A modulation target: the target parameter's index + 1.
          const target = keyIndex.get(args[1].slice(1));
          if (target === undefined) fail(`${where}: unknown parameter key: ${args[1]}`);
          value = target + 1;
        } else {
          value = number(1);
        }
        scenario.commands.push({ name, index, value });
        break;
      }
      case "note":
        scenario.commands.push({ name, note: integer(0, 0, 127), value: number(1) });
        break;
      case "off":
        scenario.commands.push({ name, note: integer(0, 0, 127) });
        break;
      case "tempo":
      case "modwheel":
      case "aftertouch":
        scenario.commands.push({ name, value: number(0) });
        break;
      case "sample":
        scenario.commands.push({
          name,
          pad: integer(0, 1, PAD_COUNT) - 1,
          frames: integer(1, 0, PAD_SAMPLE_FRAMES),
          seed: integer(2, 0, 0xffffffff),
        });
        break;
      case "render":
        scenario.commands.push({ name, frames: integer(0, 0, 1 << 26), piece: integer(1, 1, BLOCK_FRAMES) });
        break;
      case "pattern":
        scenario.commands.push({ name, bars: integer(0, 0, 64), variation: integer(1, 0, 7) });
        break;
    }
    first = false;
  });
  return scenario;
}

// fillPadSample of scenario.cpp: integer noise, integer envelope, exact scaling.
function fillPadSample(block, frames, seed) {
  let state = seed >>> 0;
  block[0] = frames;
  for (let i = 0; i < frames; i++) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    const noise = (state >>> 8) - 8388608;
    const envelope = Math.floor(((frames - i) * 256) / frames);
    block[1 + i] = Math.fround(noise * envelope) * 2 ** -31;
  }
}

const [modulePath, paramsPath, scenarioPath, outputPath] = process.argv.slice(2);
if (!outputPath) fail("usage: node render_wasm.mjs MODULE.wasm PARAMS.mjs SCENARIO OUTPUT");

const { PARAMS } = await import(pathToFileURL(paramsPath).href);
const keyIndex = new Map(PARAMS.map((param, index) => [param.key, index]));
const scenario = parseScenario(readFileSync(scenarioPath, "utf8"), keyIndex);

// No imports: the module is self-contained.
const { instance } = await WebAssembly.instantiate(readFileSync(modulePath), {});
const engine = instance.exports;
const memory = engine.memory;
const floats = (address, count) => new Float32Array(memory.buffer, address, count);

engine.init(scenario.rate, 0);
const params = floats(engine.paramsPtr(), PARAMS.length);
PARAMS.forEach((param, index) => (params[index] = param.default));
const left = floats(engine.leftPtr(), BLOCK_FRAMES);
const right = floats(engine.rightPtr(), BLOCK_FRAMES);

const output = [];
for (const command of scenario.commands) {
  switch (command.name) {
    case "set":
      params[command.index] = command.value;
      break;
    case "note":
      engine.noteOn(command.note, command.value);
      break;
    case "off":
      engine.noteOff(command.note);
      break;
    case "tempo":
      engine.setTempo(command.value);
      break;
    case "modwheel":
      engine.setModWheel(command.value);
      break;
    case "aftertouch":
      engine.setAftertouch(command.value);
      break;
    case "sample":
      fillPadSample(floats(engine.dataPtr(command.pad), PAD_BLOCK_LENGTH), command.frames, command.seed);
      break;
    case "render":
      for (let done = 0; done < command.frames; ) {
        const piece = Math.min(command.piece, command.frames - done);
        engine.render(0, piece);
        for (let i = 0; i < piece; i++) output.push(left[i], right[i]);
        done += piece;
      }
      break;
    case "pattern": {
      const count = engine.generatePattern(command.bars, command.variation);
      const values = floats(engine.patternPtr(), 1 + 3 * count);
      output.push(...values);
      if (values.length % 2 === 1) output.push(0);
      break;
    }
  }
}
writeFileSync(outputPath, new Uint8Array(Float32Array.from(output).buffer));
