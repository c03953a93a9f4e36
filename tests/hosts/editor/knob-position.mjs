// Prints where the page draws a knob when it fills an editor window of the given
// size: the end-to-end editor tests drag it there with synthetic pointer events.
// The page lays itself out the same in any engine at one size, so Chromium's
// layout stands for the web view's.
// Usage: node knob-position.mjs <data-key> <width> <height>  →  {"x":…,"y":…}
import { centre, openPage, serve } from "../../../page/tests/browser/harness.mjs";

const [key, width, height] = process.argv.slice(2);
const server = await serve();
const view = await openPage(server, { glue: true, viewport: { width: Number(width), height: Number(height) } });
try {
  const dial = view.page.locator(`.knob[data-key="${key}"] > :first-child`).first();
  const { x, y } = await centre(dial);
  process.stdout.write(JSON.stringify({ x: Math.round(x), y: Math.round(y) }) + "\n");
} finally {
  await view.close();
  await server.close();
}
