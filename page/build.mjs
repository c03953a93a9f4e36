// Builds the editor page: one HTML document holding the style sheet, the
// script and the engine's WebAssembly module (as Base64).
//
//   node page/build.mjs --wasm build/wasm/kelo.wasm --out build/page/kelo.html [--site https://…]
import { mkdir, readFile, rename, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import * as esbuild from "esbuild";

const here = dirname(fileURLToPath(import.meta.url));
export const DEFAULT_SITE = "https://dunmere.com";

const { values: options } = parseArgs({
  options: {
    wasm: { type: "string" },
    out: { type: "string" },
    site: { type: "string", default: DEFAULT_SITE },
    // Readable output for profiling.
    "no-minify": { type: "boolean", default: false },
  },
});
if (!options.wasm || !options.out) {
  console.error("usage: node page/build.mjs --wasm <kelo.wasm> --out <kelo.html> [--site <address>]");
  process.exit(2);
}

const { version } = JSON.parse(await readFile(join(here, "..", "package.json"), "utf8"));
const wasm = await readFile(options.wasm);

const script = await esbuild.build({
  entryPoints: [join(here, "src", "main.mjs")],
  bundle: true,
  format: "iife",
  minify: !options["no-minify"],
  target: "es2022",
  legalComments: "none",
  write: false,
  define: {
    KELO_VERSION: JSON.stringify(version),
    KELO_SITE_DEFAULT: JSON.stringify(options.site),
    ENGINE_WASM: JSON.stringify(wasm.toString("base64")),
  },
});
const style = await esbuild.build({
  entryPoints: [join(here, "src", "page.css")],
  bundle: true,
  minify: true,
  write: false,
});

const js = script.outputFiles[0].text.trim();
const css = style.outputFiles[0].text.trim();
// The script sits inside a script element: it must never close it early.
if (/<\/script/i.test(js) || /<\/style/i.test(css)) {
  throw new Error("the bundle contains a closing script or style tag");
}

const html =
  `<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n` +
  `<meta name="viewport" content="width=device-width, initial-scale=1">\n` +
  `<title>Kelo</title>\n<style>${css}</style>\n</head>\n` +
  `<body><div id="toast" role="status" aria-live="polite"></div><script>${js}</script></body>\n</html>\n`;

await mkdir(dirname(options.out), { recursive: true });
const temporary = `${options.out}.tmp`;
await writeFile(temporary, html);
await rename(temporary, options.out);
