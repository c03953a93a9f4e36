// Writes the plug-in's factory program table (names and engine values) from
// the factory presets: node generate-programs.mjs OUT.h
import { mkdirSync, renameSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { pathToFileURL } from "node:url";
import { PARAM_COUNT } from "../app/synths/kelo/params.mjs";
import { factoryPrograms } from "./expand.mjs";

// The shortest decimal that names the same single-precision value, as a C++
// float literal: the compiler then holds exactly the value the page computes.
export function floatLiteral(value) {
  const single = Math.fround(value);
  if (!Number.isFinite(single)) throw new Error(`not a finite value: ${value}`);
  let text = String(single);
  for (let digits = 1; digits <= 9; digits += 1) {
    const candidate = single.toPrecision(digits);
    if (Math.fround(Number(candidate)) === single) {
      text = candidate;
      break;
    }
  }
  text = String(Number(text)); // drop trailing zeros and a needless exponent
  if (!/[.e]/.test(text)) text += ".0";
  return `${text}f`;
}

// A C++ string literal; the names are UTF-8 text without control characters.
export function stringLiteral(text) {
  if (/[\u0000-\u001f"\\]/.test(text)) throw new Error(`name needs escaping: ${text}`);
  return `"${text}"`;
}

export function programsHeader(programs = factoryPrograms()) {
  for (const { name, values } of programs) {
    if (values.length !== PARAM_COUNT) throw new Error(`${name}: ${values.length} values`);
  }
  const rows = programs.map(({ name, values }) => {
    const lines = [];
    for (let i = 0; i < values.length; i += 12) {
      lines.push(`     ${values.slice(i, i + 12).map(floatLiteral).join(", ")},`);
    }
    return `    // ${name}\n    {\n${lines.join("\n")}\n    },`;
  });
  return [
    "// Generated from presets by generate-programs.mjs. Do not edit.",
    "#pragma once",
    "",
    "namespace kelo {",
    "",
    `inline constexpr int FACTORY_PROGRAM_COUNT = ${programs.length};`,
    "",
    "// \"Category: Name\", UTF-8.",
    "inline constexpr const char* FACTORY_PROGRAM_NAMES[FACTORY_PROGRAM_COUNT] = {",
    ...programs.map(({ name }) => `    ${stringLiteral(name)},`),
    "};",
    "",
    "// Engine values in engine parameter order.",
    `inline constexpr float FACTORY_PROGRAM_VALUES[FACTORY_PROGRAM_COUNT][${PARAM_COUNT}] = {`,
    ...rows,
    "};",
    "",
    "}  // namespace kelo",
    "",
  ].join("\n");
}

// Written beside the target and moved into place, so a build never sees half a file.
function writeHeader(path) {
  mkdirSync(dirname(path), { recursive: true });
  const temporary = `${path}.partial-${process.pid}`;
  writeFileSync(temporary, programsHeader());
  renameSync(temporary, path);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  if (process.argv.length !== 3) {
    console.error("usage: node generate-programs.mjs OUT.h");
    process.exit(2);
  }
  writeHeader(process.argv[2]);
}
