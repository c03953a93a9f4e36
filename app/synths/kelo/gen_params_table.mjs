// Writes two headers from params.mjs:
//   the engine's parameter table (`Param`, PARAM_DEFAULTS, PARAM_INFO, PARAM_KEYS),
//   the host-side descriptors (names, units, kinds, ranges, value lists, and
//   listPosition: the position of an engine value in its list).
//   node gen_params_table.mjs TABLE.h DESCRIPTORS.h
import { writeFileSync } from "node:fs";
import { PARAMS } from "./params.mjs";

const KINDS = { plain: 0, log: 1, integer: 2, list: 3 };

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

// A C++ string literal (UTF-8 as written).
const text = (value) => JSON.stringify(value);

// Value lists are shared between parameters that use the same one.
const lists = new Map();
for (const param of PARAMS) {
  if (param.kind === "list" && !lists.has(param.list)) lists.set(param.list, `LIST_${lists.size}`);
}
const descriptors = [
  "// Generated from app/synths/kelo/params.mjs by gen_params_table.mjs. Do not edit.",
  "#pragma once",
  "",
  '#include "kelo_params_table.h"',
  "",
  "namespace kelo {",
  "",
  "struct ValueLabel {",
  "  float value;",
  "  const char* label;",
  "};",
  "",
  "enum ParamKind : int { KIND_PLAIN = 0, KIND_LOG = 1, KIND_INTEGER = 2, KIND_LIST = 3 };",
  "",
  "struct ParamDescriptor {",
  "  const char* key;   // engine key and host symbol",
  "  const char* name;  // host name",
  "  const char* unit;",
  "  float min, max, defaultValue;  // engine units",
  "  int kind;",
  "  int count;               // value list entries (KIND_LIST)",
  "  const ValueLabel* list;  // in host order",
  "};",
  "",
  ...[...lists].flatMap(([list, name]) => [
    `inline constexpr ValueLabel ${name}[] = {`,
    ...list.map((entry) => `    {${floatLiteral(entry.value)}, ${text(entry.label)}},`),
    "};",
  ]),
  "",
  "inline constexpr ParamDescriptor PARAM_DESCRIPTORS[PARAM_COUNT] = {",
  ...PARAMS.map((param) => {
    const list = param.kind === "list" ? lists.get(param.list) : "nullptr";
    const count = param.kind === "list" ? param.list.length : 0;
    return `    {${text(param.key)}, ${text(param.name)}, ${text(param.unit)}, ${floatLiteral(param.min)}, ` +
      `${floatLiteral(param.max)}, ${floatLiteral(param.default)}, ${KINDS[param.kind]}, ${count}, ${list}},`;
  }),
  "};",
  "",
  "// The first position in the parameter's value list whose value lies within 1e-4",
  "// of `value`; -1 when none does (or the parameter has no list).",
  "inline constexpr int listPosition(const ParamDescriptor& d, float value) {",
  "  for (int position = 0; position < d.count; ++position) {",
  "    const float difference = d.list[position].value - value;",
  "    if (difference < 1e-4f && difference > -1e-4f) return position;",
  "  }",
  "  return -1;",
  "}",
  "",
  "}  // namespace kelo",
  "",
];

const [tableOutput, descriptorsOutput] = process.argv.slice(2);
if (!tableOutput || !descriptorsOutput) {
  console.error("usage: node gen_params_table.mjs TABLE.h DESCRIPTORS.h");
  process.exit(2);
}
writeFileSync(tableOutput, lines.join("\n"));
writeFileSync(descriptorsOutput, descriptors.join("\n"));
