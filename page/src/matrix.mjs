// The matrix table of the Matrix page: one row per slot with its source,
// target, Min, Max and Via, and a row to add a modulation.
import { h, sharedOptions } from "./dom.mjs";
import { VIA_TITLE } from "./slot-editor.mjs";
import { addSlot, allSlots, defaultRange, isActive, removeSlot } from "./slots.mjs";

const MIN_TITLE = "where the target is when the source is low (% of the knob's travel)";
const MAX_TITLE = "where the target is when the source is high (% of the knob's travel)";

// Targets grouped under their section; those without one under "Other".
function targetGroups(definition) {
  const groups = new Map();
  for (const param of definition.targets) {
    const section = param.section || "Other";
    if (!groups.has(section)) groups.set(section, []);
    groups.get(section).push(param);
  }
  return groups;
}

// The target drop-downs of all eight rows share one prototype, cloned.
let targetPrototype = null;
function targetSelect(definition) {
  if (!targetPrototype) {
    targetPrototype = h("select.matrix-target");
    for (const [section, params] of targetGroups(definition)) {
      const group = h("optgroup", { label: section });
      for (const param of params) group.append(new Option(`${section} · ${param.label}`, param.key));
      targetPrototype.append(group);
    }
  }
  return targetPrototype.cloneNode(true);
}

// "—" or "None", then the sources 1 to 11: two lists shared by all rows.
const sourceLists = new Map();
function sourceOptions(select, definition, firstLabel) {
  if (!sourceLists.has(firstLabel)) {
    sourceLists.set(firstLabel, [
      [0, firstLabel],
      ...definition.sources.slice(1).map((source) => [source.index, source.label]),
    ]);
  }
  return sharedOptions(select, sourceLists.get(firstLabel));
}

export function createMatrix(ctx) {
  const { definition } = ctx;
  const slots = allSlots(definition, ctx.patch);
  const used = slots.filter((slot) => isActive(definition, slot)).length;
  const table = h("div.matrix", { attrs: { role: "table", "aria-label": "Modulation matrix" } });
  table.append(
    h(
      "div.matrix-row.matrix-head",
      { attrs: { role: "row" } },
      ["Slot", "Source", "Target", "Min", "Max", "Via", ""].map((title) =>
        h("div.matrix-cell", { attrs: { role: "columnheader" } }, title),
      ),
    ),
  );
  for (const slot of slots) table.append(slotRow(ctx, slot));
  const add = h(
    "button.matrix-add",
    {
      type: "button",
      disabled: used >= definition.slotCount,
      onclick: () => {
        const result = addSlot(definition, ctx.patch, 1, definition.targets[0].key);
        if (!result) ctx.notify(ctx.slotsFullText());
        else if (result.added) ctx.changed(true);
      },
    },
    "+ Add a modulation",
  );
  const note = h(
    "p.matrix-note",
    {},
    `${used} of ${definition.slotCount} slots in use. As a source goes from low to high, its target moves from Min to Max (a share of the knob's travel). Via: a second source that scales it.`,
  );
  return h("div.matrix-wrap", {}, table, h("div.matrix-foot", {}, add, note));
}

function slotRow(ctx, slot) {
  const { definition } = ctx;
  const { n } = slot;
  const active = isActive(definition, slot);
  const color = active ? definition.sources[slot.src].color : "";
  const key = (field) => `m${n}${field}`;
  const cell = (...children) => h("div.matrix-cell", { attrs: { role: "cell" } }, ...children);

  const source = sourceOptions(
    h("select.matrix-source", {
      title: active ? "the source that moves the target" : "pick a source to use this slot",
      attrs: { "aria-label": `Source ${n}` },
    }),
    definition,
    "—",
  );
  source.value = String(slot.src);
  source.addEventListener("change", () => {
    const chosen = Number(source.value);
    if (chosen === 0) {
      removeSlot(ctx.patch, n);
    } else if (active) {
      ctx.patch[key("Src")] = chosen;
    } else {
      const { min, max } = defaultRange(definition.sources[chosen]);
      Object.assign(ctx.patch, {
        [key("Src")]: chosen,
        [key("Dst")]: definition.targets[0].key,
        [key("Min")]: min,
        [key("Max")]: max,
        [key("Via")]: 0,
      });
    }
    ctx.changed(true);
  });

  // An empty row's target is empty and disabled.
  const target = active ? targetSelect(definition) : h("select.matrix-target", { disabled: true }, new Option("", ""));
  target.setAttribute("aria-label", `Target ${n}`);
  if (active) target.value = slot.dst;
  target.addEventListener("change", () => ctx.set(key("Dst"), target.value, true));

  const percentField = (field, share, title) => {
    const input = h("input.matrix-percent", {
      type: "number", min: "-100", max: "100", step: "any", title,
      value: active ? (share * 100).toFixed(1) : "",
      disabled: !active,
      attrs: { "aria-label": `${field} ${n}` },
    });
    input.addEventListener("change", () => {
      const number = Number(input.value);
      const percent = Math.min(100, Math.max(-100, Number.isNaN(number) ? 0 : number));
      input.value = percent.toFixed(1);
      ctx.set(key(field), percent / 100);
    });
    return cell(input, h("span.matrix-sign", {}, "%"));
  };

  const via = sourceOptions(
    h("select.matrix-via", { title: VIA_TITLE, disabled: !active, attrs: { "aria-label": `Via ${n}` } }),
    definition,
    "None",
  );
  via.value = String(slot.via);
  via.addEventListener("change", () => ctx.set(key("Via"), Number(via.value)));

  const remove = h(
    "button.matrix-remove",
    {
      type: "button",
      title: "remove this modulation",
      disabled: !active,
      attrs: { "aria-label": "remove this modulation" },
      onclick: () => {
        removeSlot(ctx.patch, n);
        ctx.changed(true);
      },
    },
    "✕",
  );

  return h(
    `div.matrix-row${active ? ".active" : ".empty"}`,
    { attrs: { role: "row" }, style: color ? { "--slot-color": color } : {} },
    cell(h("span.matrix-slot", {}, String(n))),
    cell(source),
    cell(target),
    percentField("Min", slot.min, MIN_TITLE),
    percentField("Max", slot.max, MAX_TITLE),
    cell(via),
    cell(remove),
  );
}
