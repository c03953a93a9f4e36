// The product icon: a drum head seen from above, gold on dark green, drawn in
// a 64-unit square.
import { svg } from "./dom.mjs";

export function brandIcon(size = 26) {
  return svg(
    "svg",
    { class: "brand-icon", viewBox: "0 0 64 64", width: size, height: size, "aria-hidden": "true" },
    svg("rect", { x: 2, y: 2, width: 60, height: 60, rx: 14, fill: "#13201c", stroke: "#2b423a", "stroke-width": 2 }),
    svg("circle", { cx: 32, cy: 32, r: 21, fill: "#0d1412", stroke: "#e3ad3c", "stroke-width": 4 }),
    svg("circle", { cx: 32, cy: 32, r: 13, fill: "none", stroke: "#6fe0b0", "stroke-width": 2, opacity: 0.8 }),
    svg("circle", { cx: 32, cy: 32, r: 5, fill: "#e3ad3c" }),
    ...[0, 60, 120, 180, 240, 300].map((angle) => {
      const radians = (angle * Math.PI) / 180;
      return svg("circle", {
        cx: (32 + 26.5 * Math.cos(radians)).toFixed(2),
        cy: (32 + 26.5 * Math.sin(radians)).toFixed(2),
        r: 2.2,
        fill: "#d9a441",
      });
    }),
  );
}
