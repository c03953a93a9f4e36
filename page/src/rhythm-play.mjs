// The header's Play rhythm button with Loop (filled in by the pattern view).
import { h } from "./dom.mjs";

export function rhythmPlay() {
  return h("div.widget-place", { dataset: { widget: "rhythmPlay" } });
}
