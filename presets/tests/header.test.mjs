// The plug-in's program table, as a C++ compiler reads the generated header,
// equals the page's expansion of the factory presets name for name and value
// for value (compared as single-precision bits). Under CTest the dump program
// built against the build's own header is given in KELO_PROGRAMS_DUMP; run on
// its own, the test writes the header and builds the dump program itself.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { factoryPrograms } from "../expand.mjs";
import { floatLiteral, programsHeader } from "../generate-programs.mjs";

const bitsOf = (value) => {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value, true);
  return view.getUint32(0, true).toString(16).padStart(8, "0");
};

function dumpCompiledTable() {
  if (process.env.KELO_PROGRAMS_DUMP) {
    return execFileSync(process.env.KELO_PROGRAMS_DUMP, { encoding: "utf8" });
  }
  const dir = mkdtempSync(join(tmpdir(), "kelo-programs-"));
  try {
    writeFileSync(join(dir, "kelo_factory_programs.h"), programsHeader());
    const source = fileURLToPath(new URL("dump_programs.cpp", import.meta.url));
    const program = join(dir, "dump");
    execFileSync("c++", ["-std=c++20", "-I", dir, source, "-o", program]);
    return execFileSync(program, { encoding: "utf8", maxBuffer: 16 * 1024 * 1024 });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test("the compiled program table equals the page's expansion", () => {
  const lines = dumpCompiledTable().trimEnd().split("\n");
  const programs = factoryPrograms();
  assert.equal(Number(lines[0]), programs.length);
  assert.equal(lines.length, 1 + 2 * programs.length);
  programs.forEach(({ name, values }, p) => {
    assert.equal(lines[1 + 2 * p], name);
    const compiled = lines[2 + 2 * p].split(" ");
    assert.equal(compiled.length, values.length, name);
    values.forEach((value, i) => {
      assert.equal(compiled[i], bitsOf(value), `${name}: value ${i} (${value})`);
    });
  });
});

test("float literals name the very single-precision value", () => {
  const cases = [
    [0, "0.0f"], [1, "1.0f"], [-0.008, "-0.008f"], [0.35, "0.35f"], [65535, "65535.0f"],
    [50500, "50500.0f"], [0.1042, "0.1042f"], [1 / 3, "0.33333334f"], [1e-7, "1e-7f"],
  ];
  for (const [value, literal] of cases) {
    assert.equal(floatLiteral(value), literal);
    assert.equal(Math.fround(Number(literal.slice(0, -1))), Math.fround(value));
  }
  assert.throws(() => floatLiteral(Infinity));
});
