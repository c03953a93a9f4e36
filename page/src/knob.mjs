// The knob: a dial with its value and label, dragged, tapped, double-tapped
// and moved with the keyboard. It keeps no state between full redraws.
//
// A full redraw builds many knobs, so each is a copy of one prototype and the
// pointer and key handling is installed once on the panel (`knobHandlers`),
// finding the knob from the event's target.
import { h, svg } from "./dom.mjs";
import { arcPath, pointAt, CAP_RADIUS, MOD_RADIUS, POINTER_RADIUS, TRACK_RADIUS } from "./dial.mjs";
import { paramTitle } from "./descriptors.mjs";
import { activeSlotsFor, modulationArc } from "./slots.mjs";
import { formatValue, shareToValue, snapToStep, valueToShare, zeroShare } from "./values.mjs";

const DEAD_ZONE_PX = 4;
const PIXELS_PER_TRAVEL = 180;
const FINE_PIXELS_PER_TRAVEL = 800;
const TAP_MS = 350;
const DOUBLE_TAP_MS = 320;
const POPOVER_DELAY_MS = 240;
// Arrow keys move 1/50 of the travel, with Shift as much finer as a Shift drag.
const KEY_STEP = 0.02;
const FINE_KEY_STEP = (KEY_STEP * PIXELS_PER_TRAVEL) / FINE_PIXELS_PER_TRAVEL;

// The knob behind each dial on screen.
const knobs = new WeakMap();

let prototype = null;
function knobPrototype() {
  prototype ??= h(
    "div.knob",
    {},
    svg(
      "svg",
      { class: "dial", viewBox: "0 0 100 100", role: "slider", tabindex: "0" },
      svg("path", { class: "dial-track", d: arcPath(0, 1, TRACK_RADIUS) }),
      svg("path", { class: "dial-value" }),
      svg("circle", { class: "dial-cap", cx: 50, cy: 50, r: CAP_RADIUS }),
      svg("line", { class: "dial-pointer", x1: 50, y1: 50 }),
    ),
    h("div.knob-text", {}, h("div.knob-value"), h("div.knob-label")),
  );
  return prototype;
}

export function createKnob(ctx, param, { label = param.label, size = "normal" } = {}) {
  const element = knobPrototype().cloneNode(true);
  element.className = `knob knob-${size}${param.mod ? " modulatable" : ""}`;
  element.dataset.key = param.key;
  const dial = element.firstChild;
  const [, valueArc, , pointer] = dial.childNodes;
  const [valueText, labelText] = element.lastChild.childNodes;
  labelText.textContent = label;
  dial.setAttribute("aria-label", paramTitle(param, label));
  dial.setAttribute("aria-valuemin", param.min);
  dial.setAttribute("aria-valuemax", param.max);
  // The outer arc exists only while slots modulate the knob.
  let modArc = null;

  let shownValue = NaN;
  let shownArc = "";
  function update() {
    const value = Number(ctx.value(param.key));
    const slots = param.mod ? activeSlotsFor(ctx.definition, ctx.patch, param.key) : [];
    const share = valueToShare(param, value);
    const arc = modulationArc(ctx.definition, slots, share);
    const arcKey = arc ? `${arc.from} ${arc.to} ${arc.color}` : "";
    if (value !== shownValue) {
      shownValue = value;
      valueArc.setAttribute("d", arcPath(zeroShare(param), share, TRACK_RADIUS));
      const [x, y] = pointAt(share, POINTER_RADIUS);
      pointer.setAttribute("x2", x);
      pointer.setAttribute("y2", y);
      const text = formatValue(param, value);
      valueText.textContent = text;
      dial.setAttribute("aria-valuenow", String(value));
      dial.setAttribute("aria-valuetext", text);
    }
    if (arcKey !== shownArc) {
      shownArc = arcKey;
      if (arc && !modArc) {
        modArc = svg("path", { class: "dial-mod" });
        dial.prepend(modArc);
      }
      if (modArc) {
        modArc.setAttribute("d", arc ? arcPath(arc.from, arc.to, MOD_RADIUS) : "");
        if (arc) modArc.style.stroke = arc.color;
      }
      element.classList.toggle("modulated", Boolean(arc));
    }
  }
  update();
  ctx.addControl(update);
  knobs.set(dial, { ctx, param, element, press: null, lastTap: -Infinity, popoverTimer: 0 });
  return element;
}

// Keeps the pointer's moves coming to the dial; a pointer the browser no
// longer tracks cannot be captured and the drag simply ends at its release.
function capture(dial, pointerId) {
  try {
    dial.setPointerCapture(pointerId);
  } catch {
    // Nothing to capture.
  }
}

function change(knob, value) {
  const { ctx, param } = knob;
  const next = snapToStep(param, value);
  if (next !== Number(ctx.value(param.key))) ctx.set(param.key, next);
}

const knobOf = (event) => {
  const dial = event.target.closest?.(".dial");
  return dial ? [dial, knobs.get(dial)] : [null, null];
};

// Installs the knobs' pointer and key handling on the panel's sheet.
export function knobHandlers(sheet) {
  sheet.addEventListener("pointerdown", (event) => {
    const [dial, knob] = knobOf(event);
    if (!knob || event.button !== 0) return;
    const { ctx, param } = knob;
    event.preventDefault();
    dial.focus({ preventScroll: true });
    if (ctx.assigning.active()) {
      ctx.assigning.assignTo(param.key, knob.element);
      return;
    }
    capture(dial, event.pointerId);
    knob.press = {
      x: event.clientX,
      y: event.clientY,
      share: valueToShare(param, Number(ctx.value(param.key))),
      time: performance.now(),
      moved: false,
    };
    ctx.setPressed(true);
  });

  sheet.addEventListener("pointermove", (event) => {
    const [, knob] = knobOf(event);
    const press = knob?.press;
    if (!press) return;
    const dx = event.clientX - press.x;
    const dy = event.clientY - press.y;
    if (!press.moved && Math.abs(dx) + Math.abs(dy) < DEAD_ZONE_PX) return;
    press.moved = true;
    // Right and up increase; Shift for fine adjustment.
    const travel = event.shiftKey ? FINE_PIXELS_PER_TRAVEL : PIXELS_PER_TRAVEL;
    change(knob, shareToValue(knob.param, press.share + (dx - dy) / travel));
  });

  const release = (event, cancelled) => {
    const [dial, knob] = knobOf(event);
    const press = knob?.press;
    if (!press) return;
    const tap = !cancelled && !press.moved && performance.now() - press.time <= TAP_MS;
    knob.press = null;
    knob.ctx.setPressed(false);
    if (dial.hasPointerCapture(event.pointerId)) dial.releasePointerCapture(event.pointerId);
    if (tap) onTap(knob);
  };
  sheet.addEventListener("pointerup", (event) => release(event, false));
  sheet.addEventListener("pointercancel", (event) => release(event, true));

  // Arrows move (Shift: finer), Home and End go to the ends, Delete and
  // Backspace reset, Enter and Space open the popover.
  sheet.addEventListener("keydown", (event) => {
    const [, knob] = knobOf(event);
    if (!knob) return;
    if (keyCommand(knob, event)) event.preventDefault();
  });
}

// A tap opens the popover 240 ms later; a second tap within 320 ms resets.
function onTap(knob) {
  const { ctx, param } = knob;
  const now = performance.now();
  clearTimeout(knob.popoverTimer);
  if (now - knob.lastTap <= DOUBLE_TAP_MS) {
    knob.lastTap = -Infinity;
    ctx.popover.close();
    ctx.set(param.key, param.value);
    return;
  }
  knob.lastTap = now;
  knob.popoverTimer = setTimeout(() => {
    if (knob.element.isConnected) ctx.popover.openValue(param.key, knob.element);
  }, POPOVER_DELAY_MS);
}

function keyCommand(knob, event) {
  const { ctx, param } = knob;
  const current = Number(ctx.value(param.key));
  const share = valueToShare(param, current);
  const nudge = (direction) => {
    const step = event.shiftKey ? FINE_KEY_STEP : KEY_STEP;
    let next = snapToStep(param, shareToValue(param, share + direction * step));
    // A stepped knob always moves by at least one step.
    if (next === current && param.step) {
      next = Math.min(param.max, Math.max(param.min, current + direction * param.step));
    }
    change(knob, next);
  };
  switch (event.key) {
    case "ArrowUp":
    case "ArrowRight":
      nudge(1);
      return true;
    case "ArrowDown":
    case "ArrowLeft":
      nudge(-1);
      return true;
    case "PageUp":
      change(knob, shareToValue(param, share + 0.1));
      return true;
    case "PageDown":
      change(knob, shareToValue(param, share - 0.1));
      return true;
    case "Home":
      change(knob, shareToValue(param, 0));
      return true;
    case "End":
      change(knob, shareToValue(param, 1));
      return true;
    case "Delete":
    case "Backspace":
      ctx.set(param.key, param.value);
      return true;
    case "Enter":
    case " ":
      if (ctx.assigning.active()) ctx.assigning.assignTo(param.key, knob.element);
      else ctx.popover.openValue(param.key, knob.element, { focus: true });
      return true;
    default:
      return false;
  }
}
