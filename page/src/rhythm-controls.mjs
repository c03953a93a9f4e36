// The rhythm control row in the Groove section's head (filled in by the pattern view).
import { h } from "./dom.mjs";

export function rhythmControls() {
  return h("div.widget-place", { dataset: { widget: "rhythmControls" } });
}
