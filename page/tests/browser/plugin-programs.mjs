// The built VST3 plug-in's factory programs as a host sees them, printed by
// `kelo-host --list-programs` (our host harness loading the bundle). Gives
// { skip } with the reason when the build lacks the tool or the plug-in.
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
const TOOL = process.env.KELO_HOST_TOOL ?? join(root, "build/bin/kelo-host");
const BUNDLE = process.env.KELO_VST3 ?? join(root, "build/plugins/Kelo.vst3");

// { fresh, programs: [{ name, values }] }: every parameter's value (host form,
// indices as the page uses them) on a new instance and after each program.
export function pluginPrograms() {
  const missing = [TOOL, BUNDLE].filter((path) => !existsSync(path));
  if (missing.length) return { skip: `not built: ${missing.join(", ")}` };
  const lines = execFileSync(TOOL, ["--list-programs", BUNDLE], { encoding: "utf8", maxBuffer: 16 * 1024 * 1024 })
    .trimEnd()
    .split("\n");
  const numbers = (line) => line.split(" ").map(Number);
  const count = Number(lines[0]);
  const programs = [];
  for (let p = 0; p < count; p++) programs.push({ name: lines[2 + 2 * p], values: numbers(lines[3 + 2 * p]) });
  return { fresh: numbers(lines[1]), programs };
}
