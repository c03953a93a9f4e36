// The option select: the descriptor's label above a drop-down of its options.
// A choice stores the option's value and, unless made without, redraws the
// whole panel.
import { h, sharedOptions } from "./dom.mjs";
import { accessibleName } from "./descriptors.mjs";

// `label: null` hides the label (the drop-down keeps it as its name);
// `entries` replaces the options (groups allowed); `onChange` runs after.
export function createSelect(ctx, param, { label = param.label, redraw = true, entries, onChange, title } = {}) {
  const drop = sharedOptions(
    h("select", { attrs: { "aria-label": accessibleName(param, label ?? param.label) } }),
    entries ?? param.options,
  );
  if (title) drop.title = title;
  const update = () => {
    const value = String(ctx.value(param.key));
    if (drop.value !== value) drop.value = value;
  };
  update();
  ctx.addControl(update);
  drop.addEventListener("change", () => {
    ctx.set(param.key, Number(drop.value), redraw);
    onChange?.(Number(drop.value));
  });
  return h(
    "label.select",
    { dataset: { key: param.key } },
    label === null ? null : h("span.select-label", {}, label),
    drop,
  );
}
