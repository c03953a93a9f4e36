// Keeping the keyboard focus through a full redraw, which replaces every
// control: the focused control is known by a key that the rebuilt control
// has too, and afterwards the control with that key takes the focus again;
// when it is gone, the nearest control after it that is still there (then
// the nearest before it), so the next Tab goes on from where it was.
const FOCUSABLE = 'button, select, input, textarea, a[href], [tabindex]:not([tabindex="-1"])';

// A control is known by its accessible name where it has one (knobs,
// selects, icon buttons: their names do not change), else by its place in
// the panel (a tab, a pad tile, the preset label: their texts may change).
// Controls with the same key are told apart by their order.
function controlKeys(root, controls) {
  const seen = new Map();
  return controls.map((element) => {
    const name = element.getAttribute("aria-label");
    const base = `${element.tagName}|${name ?? placeOf(root, element)}`;
    const count = seen.get(base) ?? 0;
    seen.set(base, count + 1);
    return `${base}|${count}`;
  });
}

function placeOf(root, element) {
  const steps = [];
  for (let node = element; node && node !== root; node = node.parentElement) {
    steps.push(Array.prototype.indexOf.call(node.parentElement?.children ?? [], node));
  }
  return steps.reverse().join(".");
}

const controlsIn = (root, leaving) =>
  [...root.querySelectorAll(FOCUSABLE)].filter((element) => !leaving?.contains(element));

// Call before the redraw empties `root`; returns what to call after it.
// `popover` ({ element, anchor }) is the popover the redraw closes: focus in
// it returns to the control that opened it.
export function holdFocus(root, popover = null) {
  let focused = document.activeElement;
  if (!focused || focused === root || !root.contains(focused)) return () => {};
  if (popover?.element.contains(focused)) {
    const anchor = popover.anchor;
    focused = anchor.matches?.(FOCUSABLE) ? anchor : anchor.querySelector?.(FOCUSABLE);
  }
  const before = controlsIn(root, popover?.element);
  const at = before.indexOf(focused);
  if (at < 0) return () => {};
  const keys = controlKeys(root, before);
  const wanted = [...keys.slice(at), ...keys.slice(0, at).reverse()];

  return () => {
    // Something else took the focus during the redraw: leave it there.
    if (document.activeElement && document.activeElement !== document.body) return;
    const after = controlsIn(root);
    const byKey = new Map(controlKeys(root, after).map((key, i) => [key, after[i]]));
    for (const key of wanted) {
      const element = byKey.get(key);
      if (!element) continue;
      element.focus({ preventScroll: true });
      if (document.activeElement === element) return;
    }
  };
}
