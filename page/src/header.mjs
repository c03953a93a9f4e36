// The panel's header: brand, preset display and the action buttons.
import { h, iconButton } from "./dom.mjs";
import { brandIcon } from "./icon.mjs";

// `extras` holds what other parts add: the version button, the preview
// switch, Save, and the preset display's actions.
export function panelHeader(ctx, extras) {
  const label = h(
    "button.preset-label",
    { type: "button", title: "pick a preset", onclick: (event) => extras.presets.openList(event.currentTarget) },
    ctx.presetLabel(ctx.track.output),
  );
  return h(
    "header.panel-header",
    {},
    h(
      "div.brand",
      {},
      brandIcon(26),
      h("span.brand-name", {}, "KELO"),
      ctx.widget("rhythmPlay"),
    ),
    h(
      "div.preset-display",
      {},
      iconButton("button.preset-step", "◀", "previous preset", () => extras.presets.step(-1)),
      label,
      iconButton("button.preset-step", "▶", "next preset", () => extras.presets.step(1)),
    ),
    h(
      "div.actions",
      {},
      extras.versionButton(),
      extras.previewSwitch(),
      h("button.listen", { type: "button", onclick: () => ctx.host.listen(ctx.track) }, "▶ Listen"),
      h("button.save", { type: "button", title: "save as your own preset", onclick: () => extras.save() }, "Save"),
      h("button.close", { type: "button", hidden: true, attrs: { "aria-label": "close" }, onclick: () => ctx.close() }, "✕"),
    ),
  );
}
