// Writes three headers from params.mjs:
//   the numbers every layer shares, constants only (kelo_constants.h: counts,
//   strides, modulation sources, pad notes, the first rhythm key, buffer sizes,
//   the plug-in's host-side parameters),
//   the engine's parameter table (`Param`, PARAM_DEFAULTS, PARAM_INFO, PARAM_KEYS),
//   the host-side descriptors (names, units, kinds, ranges, value lists, and
//   listPosition: the position of an engine value in its list).
//   node gen_params_table.mjs CONSTANTS.h TABLE.h DESCRIPTORS.h
import { writeFileSync } from "node:fs";
import {
  BLOCK_FRAMES, FIRST_SLOT, HOST_SIDE_PARAMS, INSTRUMENT_STRIDE, LANE_COUNT, LANE_STRIDE, LFO_COUNT,
  LFO_STRIDE, MACRO_COUNT, MOD_SOURCES, PAD_COUNT, PAD_SAMPLE_FRAMES, PARAMS, PATTERN_MAX_HITS,
  RHYTHM_KEY, SLOT_COUNT, SLOT_NOTES, SLOT_STRIDE,
} from "./params.mjs";

const KINDS = { plain: 0, log: 1, integer: 2, list: 3 };

// A C++ float literal that round-trips the JavaScript number.
function floatLiteral(value) {
  const text = String(value);
  return /[.e]/.test(text) ? `${text}f` : `${text}.0f`;
}

// A C++ string literal (UTF-8 as written).
const text = (value) => JSON.stringify(value);

const constants = [
  "// Generated from app/synths/kelo/params.mjs by gen_params_table.mjs. Do not edit.",
  "// The numbers every layer shares (engine, sandbox, plug-in, tools, tests); the",
  "// page imports the same from params.mjs. Constants only: no engine state.",
  "#pragma once",
  "",
  "namespace kelo {",
  "",
  `inline constexpr int PARAM_COUNT = ${PARAMS.length};`,
  `inline constexpr int PAD_COUNT = ${PAD_COUNT};`,
  `inline constexpr int LANE_COUNT = ${LANE_COUNT};`,
  `inline constexpr int LFO_COUNT = ${LFO_COUNT};`,
  `inline constexpr int MACRO_COUNT = ${MACRO_COUNT};`,
  `inline constexpr int SLOT_COUNT = ${SLOT_COUNT};`,
  "",
  "// Pad n's entries start at INSTRUMENT_STRIDE · (n − 1), lane n's at",
  "// P_r1Mode + LANE_STRIDE · (n − 1), LFO n's at P_l1Wave + LFO_STRIDE · (n − 1),",
  "// matrix slot n's at FIRST_SLOT + SLOT_STRIDE · (n − 1).",
  `inline constexpr int INSTRUMENT_STRIDE = ${INSTRUMENT_STRIDE};`,
  `inline constexpr int LANE_STRIDE = ${LANE_STRIDE};`,
  `inline constexpr int LFO_STRIDE = ${LFO_STRIDE};`,
  `inline constexpr int SLOT_STRIDE = ${SLOT_STRIDE};`,
  `inline constexpr int FIRST_SLOT = ${FIRST_SLOT};`,
  "",
  "// Modulation sources, the values of a slot's Src and Via entries.",
  "enum Source : int {",
  ...MOD_SOURCES.map((source, index) => `  S_${source.key} = ${index},`),
  `  S_COUNT = ${MOD_SOURCES.length}`,
  "};",
  "// A bipolar source swings −1 … 1, the others 0 … 1.",
  `inline constexpr bool SOURCE_BIPOLAR[S_COUNT] = {${MOD_SOURCES.map((s) => String(s.bipolar)).join(", ")}};`,
  "",
  "// The MIDI note of each pad (slot); notes from RHYTHM_KEY up are rhythm keys.",
  `inline constexpr int SLOT_NOTES[PAD_COUNT] = {${SLOT_NOTES.join(", ")}};`,
  `inline constexpr int RHYTHM_KEY = ${RHYTHM_KEY};`,
  "",
  "// The engine renders at most BLOCK_FRAMES per call; a pad block holds its frame",
  "// count and at most PAD_SAMPLE_FRAMES samples; a pattern holds its hit count and",
  "// at most PATTERN_MAX_HITS hits (time in steps, slot, velocity).",
  `inline constexpr int BLOCK_FRAMES = ${BLOCK_FRAMES};`,
  `inline constexpr int PAD_SAMPLE_FRAMES = ${PAD_SAMPLE_FRAMES};`,
  "inline constexpr int PAD_BLOCK_LENGTH = PAD_SAMPLE_FRAMES + 1;",
  `inline constexpr int PATTERN_MAX_HITS = ${PATTERN_MAX_HITS};`,
  "inline constexpr int PATTERN_LENGTH = 1 + 3 * PATTERN_MAX_HITS;",
  "",
  "// The plug-in's host-side parameters, host indices 0 … HOST_SIDE_COUNT − 1; host",
  "// index HOST_SIDE_COUNT + i is engine parameter i. A value list is by position.",
  "struct HostSideParam {",
  "  const char* symbol;",
  "  const char* name;",
  "  float min, max, defaultValue;",
  "  int labelCount;",
  "  const char* const* labels;",
  "};",
  ...HOST_SIDE_PARAMS.filter((p) => p.labels.length > 0).map((p) =>
    `inline constexpr const char* ${p.symbol.toUpperCase()}_LABELS[] = {${p.labels.map(text).join(", ")}};`),
  `inline constexpr int HOST_SIDE_COUNT = ${HOST_SIDE_PARAMS.length};`,
  "inline constexpr HostSideParam HOST_SIDE_PARAMS[HOST_SIDE_COUNT] = {",
  ...HOST_SIDE_PARAMS.map((p) => `    {${text(p.symbol)}, ${text(p.name)}, ${floatLiteral(p.min)}, ${floatLiteral(p.max)}, ` +
    `${floatLiteral(p.default)}, ${p.labels.length}, ${p.labels.length ? p.symbol.toUpperCase() + "_LABELS" : "nullptr"}},`),
  "};",
  "",
  "}  // namespace kelo",
  "",
];

const lines = [
  "// Generated from app/synths/kelo/params.mjs by gen_params_table.mjs. Do not edit.",
  "#pragma once",
  "",
  '#include "core.h"',
  '#include "kelo_constants.h"',
  "",
  "namespace kelo {",
  "",
  "enum Param : int {",
  ...PARAMS.map((param, index) => `  P_${param.key} = ${index},`),
  `  P_COUNT = ${PARAMS.length}`,
  "};",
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

const [constantsOutput, tableOutput, descriptorsOutput] = process.argv.slice(2);
if (!constantsOutput || !tableOutput || !descriptorsOutput) {
  console.error("usage: node gen_params_table.mjs CONSTANTS.h TABLE.h DESCRIPTORS.h");
  process.exit(2);
}
writeFileSync(constantsOutput, constants.join("\n"));
writeFileSync(tableOutput, lines.join("\n"));
writeFileSync(descriptorsOutput, descriptors.join("\n"));
