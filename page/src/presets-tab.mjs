// The Presets tab (filled in by the preset browser).
import { h } from "./dom.mjs";

export function presetBrowser() {
  return h("div.widget-place", { dataset: { widget: "presetBrowser" } });
}
