// The Kit page's mixer: one column per pad, one row per field.
import { h } from "./dom.mjs";
import { padSound } from "./pads.mjs";

const ROWS = [
  ["Tune", "Tune"], ["Decay", "Decay"], ["Tone", "Tone"], ["Snap", "Snap"], ["Noise", "Noise"],
  ["Bend", "Bend"], ["Color", "Color"], ["Level", "Level"], ["Pan", "Pan"], ["Send", "Reverb"],
  ["Choke", "Choke"],
];
const LIGHT_MS = 120;

export function kitMixer(ctx) {
  const grid = h("div.kit-mixer", { attrs: { role: "table", "aria-label": "Kit" } });
  const head = [h("div.kit-corner")];
  for (let n = 1; n <= 8; n++) {
    const hear = h(
      "button.kit-hear",
      {
        type: "button",
        title: `hear pad ${n}`,
        attrs: { "aria-label": `hear pad ${n}` },
        onclick: () => {
          ctx.playPad(n);
          hear.classList.add("lit");
          setTimeout(() => hear.classList.remove("lit"), LIGHT_MS);
        },
      },
      "▶",
    );
    head.push(
      h(
        "div.kit-pad-head",
        {},
        h("div.kit-pad-title", {}, h("span", {}, `PAD ${n}`), hear),
        padSound(ctx, { pad: n }),
      ),
    );
  }
  grid.append(h("div.kit-row.kit-head", { attrs: { role: "row" } }, head));
  for (const [field, label] of ROWS) {
    const cells = [h("div.kit-label", { attrs: { role: "rowheader" } }, label)];
    for (let n = 1; n <= 8; n++) {
      cells.push(
        h(
          "div.kit-cell",
          { attrs: { role: "cell" } },
          ctx.control(`k${n}${field}`, field === "Choke" ? { label: null } : { size: "tiny" }),
        ),
      );
    }
    grid.append(h(`div.kit-row${field === "Choke" ? ".kit-last" : ""}`, { attrs: { role: "row" } }, cells));
  }
  return grid;
}
