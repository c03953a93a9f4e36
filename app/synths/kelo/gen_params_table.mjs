// Writes the engine's parameter table header from params.mjs:
// the `Param` enumeration, PARAM_DEFAULTS, PARAM_INFO and PARAM_KEYS.
//   node gen_params_table.mjs OUTPUT.h
import { writeFileSync } from "node:fs";
import { PARAMS } from "./params.mjs";

// A C++ float literal that round-trips the JavaScript number.
function floatLiteral(value) {
  const text = String(value);
  return /[.e]/.test(text) ? `${text}f` : `${text}.0f`;
}

const lines = [
  "// Generated from app/synths/kelo/params.mjs by gen_params_table.mjs. Do not edit.",
  "#pragma once",
  "",
  '#include "core.h"',
  "",
  "namespace kelo {",
  "",
  "enum Param : int {",
  ...PARAMS.map((param, index) => `  P_${param.key} = ${index},`),
  `  P_COUNT = ${PARAMS.length}`,
  "};",
  "",
  `inline constexpr int PARAM_COUNT = ${PARAMS.length};`,
  "",
  "inline constexpr float PARAM_DEFAULTS[PARAM_COUNT] = {",
  ...PARAMS.map((param) => `    ${floatLiteral(param.default)},  // ${param.key}`),
  "};",
  "",
  "inline constexpr ParamInfo PARAM_INFO[PARAM_COUNT] = {",
  ...PARAMS.map(({ key, info }) =>
    `    {${floatLiteral(info.min)}, ${floatLiteral(info.max)}, ${floatLiteral(info.low)}, ${info.curve}},  // ${key}`),
  "};",
  "",
  "inline constexpr const char* PARAM_KEYS[PARAM_COUNT] = {",
  ...PARAMS.map((param) => `    "${param.key}",`),
  "};",
  "",
  "}  // namespace kelo",
  "",
];

const output = process.argv[2];
if (!output) {
  console.error("usage: node gen_params_table.mjs OUTPUT.h");
  process.exit(2);
}
writeFileSync(output, lines.join("\n"));
