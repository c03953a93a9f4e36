// The panel's one popover: the value popover of a knob and the text of an
// info button, placed 4 px under its anchor and 40 px left of it, kept 6 px
// inside the panel; one taller or wider than the panel scrolls its content.
import { append, h } from "./dom.mjs";
import { paramTitle } from "./descriptors.mjs";
import { createSlotEditor } from "./slot-editor.mjs";
import { activeSlotsFor, addSlot } from "./slots.mjs";
import { clampToRange, fieldScale, fromField, toField } from "./values.mjs";

const MARGIN = 6;

export function createPopovers(ctx) {
  let current = null;

  function close() {
    if (!current) return;
    current.element.remove();
    current = null;
  }

  function show(element, anchor, kind, updates = []) {
    const sheet = ctx.sheet();
    sheet.append(element);
    current = { element, anchor, kind, updates };
    place(element, anchor, sheet);
    // Escape closes it and gives the focus back to what opened it.
    element.addEventListener("keydown", (event) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      close();
      (anchor.querySelector?.(".dial") ?? anchor).focus?.();
    });
    // A popover that grows (a slot added, a speed knob shown) is placed again.
    let height = element.offsetHeight;
    new ResizeObserver(() => {
      if (!element.isConnected || element.offsetHeight === height) return;
      height = element.offsetHeight;
      place(element, anchor, sheet);
    }).observe(element);
  }

  // The popover's controls update with the panel's in-place updates and are
  // forgotten with it.
  // `focus`: the keyboard opened it, so the number field takes the focus.
  function openValue(key, anchor, { focus = false } = {}) {
    const param = ctx.definition.param(key);
    if (!param) return;
    close();
    const updates = [];
    const local = Object.create(ctx, { addControl: { value: (update) => updates.push(update) } });
    const element = valuePopover(local, param, close);
    show(element, anchor, key, updates);
    if (focus) {
      const field = element.querySelector(".popover-field");
      field.focus();
      field.select();
    }
  }

  function refresh() {
    for (const update of current?.updates ?? []) update();
  }

  // Pressing the same info button again closes its popover.
  function toggleInfo(text, anchor) {
    if (current?.anchor === anchor) {
      close();
      return;
    }
    close();
    show(
      h("div.popover.info-popover", { attrs: { role: "dialog", "aria-label": "help" } }, h("p", {}, text)),
      anchor,
      "info",
    );
  }

  // Another part's popover (the preset list): `build()` makes its element;
  // pressing the same anchor again closes it. Returns the element shown, or
  // null when it closed.
  function toggle(kind, anchor, build) {
    if (current?.anchor === anchor && current.kind === kind) {
      close();
      return null;
    }
    close();
    const element = build();
    show(element, anchor, kind);
    return element;
  }

  return { openValue, toggleInfo, toggle, close, refresh, current: () => current };
}

// Coordinates inside the zoomed sheet: screen distances divided by the zoom.
function place(element, anchor, sheet) {
  const zoom = sheet.getBoundingClientRect().width / sheet.offsetWidth || 1;
  const sheetBox = sheet.getBoundingClientRect();
  const anchorBox = anchor.getBoundingClientRect();
  // Never larger than the panel: what does not fit scrolls inside.
  element.style.setProperty("--room-width", `${sheet.offsetWidth - 2 * MARGIN}px`);
  element.style.setProperty("--room-height", `${sheet.offsetHeight - 2 * MARGIN}px`);
  const width = element.offsetWidth;
  const height = element.offsetHeight;
  let left = (anchorBox.left - sheetBox.left) / zoom - 40;
  let top = (anchorBox.bottom - sheetBox.top) / zoom + 4;
  left = Math.max(MARGIN, Math.min(left, sheet.offsetWidth - width - MARGIN));
  top = Math.max(MARGIN, Math.min(top, sheet.offsetHeight - height - MARGIN));
  element.style.left = `${left}px`;
  element.style.top = `${top}px`;
}

function valuePopover(ctx, param, close) {
  const unit = param.unit ? ` (${param.unit})` : "";
  const scale = fieldScale(param);
  const field = h("input.popover-field", {
    type: "number",
    min: String(toField(param, param.min)),
    max: String(toField(param, param.max)),
    step: param.step ? String(param.step * scale) : "any",
    attrs: { "aria-label": `Value${unit}` },
  });
  const showValue = () => {
    if (document.activeElement !== field) field.value = String(toField(param, Number(ctx.value(param.key))));
  };
  field.addEventListener("change", () => {
    const number = Number(field.value);
    if (field.value.trim() === "" || Number.isNaN(number)) return;
    ctx.set(param.key, fromField(param, number));
    field.value = String(toField(param, Number(ctx.value(param.key))));
  });
  const defaultButton = h(
    "button.popover-default",
    {
      type: "button",
      onclick: () => {
        ctx.set(param.key, clampToRange(param, param.value));
        field.value = String(toField(param, param.value));
      },
    },
    "Default",
  );
  showValue();

  const element = h(
    "div.popover.value-popover",
    { attrs: { role: "dialog", "aria-label": paramTitle(param) } },
    h(
      "div.popover-head",
      {},
      h("span.popover-title", {}, paramTitle(param)),
      h("button.popover-close", { type: "button", attrs: { "aria-label": "close" }, onclick: close }, "✕"),
    ),
    h("label.popover-row", {}, h("span", {}, `Value${unit}`), field, defaultButton),
  );

  const modPart = h("div.popover-mod");
  // Rebuilt after a source is added, a slot removed or a slot's source changed.
  function buildModPart() {
    modPart.replaceChildren();
    const slots = activeSlotsFor(ctx.definition, ctx.patch, param.key);
    append(modPart, [
      h(
        "p.popover-note",
        {},
        slots.length
          ? "Modulation: as the source goes from low to high, the knob moves from Min to Max"
          : "No modulation yet. Add a source:",
      ),
      slots.map((slot) => createSlotEditor(ctx, slot.n, { rebuild: buildModPart })),
      addSourceSelect(),
    ]);
  }
  function addSourceSelect() {
    const drop = h("select.popover-add", { attrs: { "aria-label": "+ Add a source …" } });
    drop.append(new Option("+ Add a source …", ""));
    for (const source of ctx.definition.sources.slice(1)) drop.append(new Option(source.label, String(source.index)));
    drop.addEventListener("change", () => {
      if (drop.value === "") return;
      const result = addSlot(ctx.definition, ctx.patch, Number(drop.value), param.key);
      if (!result) ctx.notify(ctx.slotsFullText());
      else if (result.added) ctx.changed(false);
      buildModPart();
      // In a popover that scrolls, the new slot and the next "+ Add a source"
      // come into view.
      if (result?.added) element.scrollTop = element.scrollHeight;
    });
    return drop;
  }
  if (param.mod) {
    buildModPart();
    element.append(modPart);
  }

  ctx.addControl(showValue);
  return element;
}
