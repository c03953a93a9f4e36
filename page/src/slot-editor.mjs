// The slot editor inside a knob's value popover: the slot's source, its
// removal, the speed of an LFO source, the Min and Max sliders and the
// second source that scales it.
import { append, h } from "./dom.mjs";
import { readSlot, removeSlot } from "./slots.mjs";

export const VIA_TITLE = "via: a second source that scales this one (e.g. the mod wheel for vibrato depth)";

// A share of the travel as a signed percent: +35%, 0%, -25%.
export function percentText(share) {
  const percent = Math.round(share * 100);
  return `${percent > 0 ? "+" : ""}${percent}%`;
}

// `rebuild()` rebuilds the popover part holding this editor.
export function createSlotEditor(ctx, n, { rebuild }) {
  const { definition } = ctx;
  const slot = readSlot(definition, ctx.patch, n);
  const source = definition.sources[slot.src];
  const key = (field) => `m${n}${field}`;

  const sourceSelect = h("select.slot-source", { attrs: { "aria-label": `Source ${n}` } });
  for (const item of definition.sources.slice(1)) sourceSelect.append(new Option(item.label, String(item.index)));
  sourceSelect.value = String(slot.src);
  sourceSelect.addEventListener("change", () => {
    ctx.set(key("Src"), Number(sourceSelect.value));
    rebuild();
  });

  const remove = h(
    "button.slot-remove",
    {
      type: "button",
      title: "remove this modulation",
      attrs: { "aria-label": "remove this modulation" },
      onclick: () => {
        removeSlot(ctx.patch, n);
        ctx.changed(false);
        rebuild();
      },
    },
    "✕",
  );

  const via = h("select.slot-via", { title: VIA_TITLE, attrs: { "aria-label": `Via ${n}` } });
  via.append(new Option("via —", "0"));
  for (const item of definition.sources.slice(1)) via.append(new Option(`via ${item.label}`, String(item.index)));
  via.value = String(slot.via);
  via.addEventListener("change", () => ctx.set(key("Via"), Number(via.value)));

  return h(
    "div.slot-editor",
    { style: { borderColor: source?.color ?? "#999" }, dataset: { slot: String(n) } },
    h("div.slot-editor-head", {}, sourceSelect, remove),
    speedRow(ctx, source),
    rangeSlider(ctx, key("Min"), "Min", slot.min),
    rangeSlider(ctx, key("Max"), "Max", slot.max),
    via,
  );
}

// For LFO 1 and LFO 2: the LFO's Sync and, for free or own-length sync, its
// Rate or Bars knob; rebuilt when the sync changes.
function speedRow(ctx, source) {
  const lfo = ctx.layout.sourceSpeed[source?.key];
  if (!lfo) return null;
  const row = h("div.slot-speed", { title: `${source.label} speed` });
  const build = () => {
    const sync = Number(ctx.value(`l${lfo}Sync`));
    row.replaceChildren();
    append(row, [
      ctx.control(`l${lfo}Sync`, { redraw: false, onChange: build }),
      sync === 0 ? ctx.control(`l${lfo}Rate`, { size: "small" }) : null,
      sync === 13 ? ctx.control(`l${lfo}Bars`, { size: "small" }) : null,
    ]);
  };
  build();
  return row;
}

function rangeSlider(ctx, key, label, share) {
  const output = h("output.slot-percent", {}, percentText(share));
  const slider = h("input.slot-range", {
    type: "range", min: "-100", max: "100", step: "1", value: String(Math.round(share * 100)),
    attrs: { "aria-label": label },
  });
  const set = (percent) => {
    slider.value = String(percent);
    output.textContent = percentText(percent / 100);
    ctx.set(key, percent / 100);
  };
  slider.addEventListener("input", () => set(Number(slider.value)));
  slider.addEventListener("dblclick", () => set(0));
  return h("label.slot-slider", {}, h("span", {}, label), slider, output);
}
