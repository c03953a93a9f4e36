// The step lanes of the Rhythm page (filled in by the pattern view).
import { h } from "./dom.mjs";

export function stepLanes() {
  return h("div.widget-place", { dataset: { widget: "stepLanes" } });
}
