// The info button: a small round "i" whose text opens in a popover.
import { h } from "./dom.mjs";

export function infoButton(ctx, text) {
  const button = h(
    "button.info",
    { type: "button", title: text, attrs: { "aria-label": "help" } },
    "i",
  );
  button.addEventListener("click", () => ctx.popover.toggleInfo(text, button));
  return button;
}
