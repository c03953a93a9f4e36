// Connecting sources to knobs: the sources row and the macro handles as drag
// handles and tap-to-assign, the assigning banner and look.
import { h } from "./dom.mjs";
import { addSlot } from "./slots.mjs";

const DRAG_PX = 8;

export const handleTitle = (label) => `${label}: drag onto a knob, or tap and then tap a knob`;

// The assigning state lives in the panel's state and survives redraws.
export function createAssigning(ctx) {
  const { state } = ctx;

  const active = () => state.assigning !== null;

  function show() {
    const sheet = ctx.sheet();
    sheet.classList.toggle("assigning", active());
    const banner = sheet.querySelector(".assign-banner");
    if (!banner) return;
    banner.hidden = !active();
    if (active()) {
      const source = ctx.definition.sources[state.assigning];
      const name = banner.querySelector(".assign-source");
      name.textContent = source.label;
      name.style.color = source.color;
    }
    for (const chip of sheet.querySelectorAll("[data-source]")) {
      chip.setAttribute("aria-pressed", String(Number(chip.dataset.source) === state.assigning));
    }
  }

  function start(sourceIndex) {
    state.assigning = sourceIndex;
    show();
  }
  function stop() {
    state.assigning = null;
    show();
  }
  // A tap on a handle starts assigning its source, or stops it when it was.
  function toggle(sourceIndex) {
    if (state.assigning === sourceIndex) stop();
    else start(sourceIndex);
  }

  // Connects a source (the one being assigned unless given) to a knob.
  function assignTo(key, knobElement, sourceIndex = state.assigning) {
    const param = ctx.definition.param(key);
    if (!param?.mod) {
      ctx.notify("This knob can't be modulated");
      return;
    }
    if (sourceIndex === state.assigning) stop();
    const result = addSlot(ctx.definition, ctx.patch, sourceIndex, key);
    if (!result) {
      ctx.notify(ctx.slotsFullText());
      return;
    }
    if (result.added) ctx.changed(false);
    ctx.popover.openValue(key, knobElement);
  }

  return { active, start, stop, toggle, assignTo, show, current: () => state.assigning };
}

// Pointer handling shared by the chips and the macro handles: a drag of 8 px
// or more carries a floating label onto a knob; a tap toggles assigning.
function makeHandle(ctx, element, source) {
  let press = null;

  const knobAt = (x, y) => document.elementFromPoint(x, y)?.closest(".knob.modulatable") ?? null;

  element.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    element.setPointerCapture(event.pointerId);
    press = { x: event.clientX, y: event.clientY, dragging: false, label: null, over: null };
  });

  element.addEventListener("pointermove", (event) => {
    if (!press) return;
    if (!press.dragging) {
      if (Math.hypot(event.clientX - press.x, event.clientY - press.y) < DRAG_PX) return;
      press.dragging = true;
      press.label = h("div.drag-label", { style: { background: source.color } }, source.label);
      document.body.append(press.label);
      ctx.sheet().classList.add("assign-look");
    }
    const zoom = ctx.zoom();
    press.label.style.left = `${event.clientX / zoom + 12}px`;
    press.label.style.top = `${event.clientY / zoom + 12}px`;
    const over = knobAt(event.clientX, event.clientY);
    if (over !== press.over) {
      press.over?.classList.remove("drop-target");
      over?.classList.add("drop-target");
      press.over = over;
    }
  });

  const finish = (event, cancelled) => {
    if (!press) return;
    const { dragging, label, over } = press;
    press = null;
    if (element.hasPointerCapture(event.pointerId)) element.releasePointerCapture(event.pointerId);
    if (!dragging) {
      if (!cancelled) ctx.assigning.toggle(source.index);
      return;
    }
    label.remove();
    over?.classList.remove("drop-target");
    ctx.sheet().classList.remove("assign-look");
    const target = cancelled ? null : knobAt(event.clientX, event.clientY);
    if (target) ctx.assigning.assignTo(target.dataset.key, target, source.index);
  };
  element.addEventListener("pointerup", (event) => finish(event, false));
  element.addEventListener("pointercancel", (event) => finish(event, true));
  // Keyboard users start and stop assigning with Enter or Space.
  element.addEventListener("click", (event) => {
    if (event.detail === 0) ctx.assigning.toggle(source.index);
  });
  return element;
}

export function sourcesRow(ctx) {
  const chips = ctx.definition.sources.slice(1).map((source) =>
    makeHandle(
      ctx,
      h(
        "button.source-chip",
        { type: "button", title: handleTitle(source.label), dataset: { source: String(source.index) } },
        h("span.source-dot", { style: { background: source.color } }),
        source.label,
      ),
      source,
    ),
  );
  const banner = h(
    "div.assign-banner",
    { hidden: true, attrs: { role: "status" } },
    h("span", {}, "Tap a knob:"),
    " ",
    h("b.assign-source"),
    " ",
    h("span", {}, "will move it"),
    h("button.assign-cancel", { type: "button", onclick: () => ctx.assigning.stop() }, "Cancel"),
  );
  return h("div.sources-row", {}, h("div.source-chips", {}, chips), banner);
}

// The small "✥" handle of a macro knob, in its source's colour.
export function macroHandle(ctx, source, label) {
  return makeHandle(
    ctx,
    h(
      "button.macro-handle",
      {
        type: "button",
        title: handleTitle(label),
        style: { color: source.color },
        dataset: { source: String(source.index) },
        attrs: { "aria-label": handleTitle(label) },
      },
      "✥",
    ),
    source,
  );
}
