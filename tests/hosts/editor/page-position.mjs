// Prints where the page draws an element when it fills an editor window of the
// given size: the end-to-end editor tests press or drag it there with synthetic
// pointer events. The page lays itself out the same in any engine at one size,
// so Chromium's layout stands for the web view's.
// Usage: node page-position.mjs <width> <height> <tab label> <selector>  →  {"x":…,"y":…}
// The tab is pressed first ("-" for the page the editor opens on).
import { centre, openPage, serve, showPage } from "../../../page/tests/browser/harness.mjs";

const [width, height, tab, selector] = process.argv.slice(2);
const server = await serve();
const view = await openPage(server, { glue: true, viewport: { width: Number(width), height: Number(height) } });
try {
  if (tab !== "-") await showPage(view.page, tab);
  const element = view.page.locator(selector).first();
  await element.waitFor();
  const { x, y } = await centre(element);
  process.stdout.write(JSON.stringify({ x: Math.round(x), y: Math.round(y) }) + "\n");
} finally {
  await view.close();
  await server.close();
}
