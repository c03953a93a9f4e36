// What the measuring suites share: one page server for the suite, and the
// figures the tests put into `report`, written as JSON beside the built page
// when the suite ends. Timings are reported, never asserted.
import { after, before } from "node:test";
import { writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { PAGE_PATH, serve } from "./harness.mjs";

export function measuringSuite(fileName) {
  const suite = { server: null, report: {} };
  before(async () => {
    suite.server = await serve();
  });
  after(async () => {
    await suite.server.close();
    await writeFile(join(dirname(PAGE_PATH), fileName), `${JSON.stringify(suite.report, null, 2)}\n`);
  });
  return suite;
}

export const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
export const round = (number) => Math.round(number * 100) / 100;
