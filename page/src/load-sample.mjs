// The Load sample button of the selected pad editor (filled in by sample loading).
import { h } from "./dom.mjs";

export function loadSample() {
  return h("div.widget-place", { dataset: { widget: "loadSample" } });
}
