// The modal dialog: a shade over the window and a box with a title, an
// optional text, an optional field, optional extra content and a row of
// buttons (the first one primary). Resolves to { index, text }: the button
// pressed (-1 when dismissed) and the field's trimmed text.
import { h } from "./dom.mjs";

let counter = 0;

export function openDialog({ title, text, field, content, buttons }) {
  return new Promise((resolve) => {
    const id = `dialog-title-${++counter}`;
    const previousFocus = document.activeElement;
    let input = null;
    if (field) {
      const lines = field.lines ?? 1;
      input = lines > 1 ? h("textarea", { rows: lines }) : h("input", { type: "text" });
      input.value = field.value ?? "";
      if (field.placeholder) input.placeholder = field.placeholder;
      if (field.label) input.setAttribute("aria-label", field.label);
    }
    const buttonRow = h(
      "div.dialog-buttons",
      {},
      buttons.map((label, index) =>
        h(`button.dialog-button${index === 0 ? ".primary" : ""}`, { type: "button", onclick: () => close(index) }, label),
      ),
    );
    const box = h(
      "div.dialog",
      { attrs: { role: "dialog", "aria-modal": "true", "aria-labelledby": id } },
      h("h2.dialog-title", { id }, title),
      text ? h("p.dialog-text", {}, text) : null,
      input,
      content ?? null,
      buttonRow,
    );
    const shade = h("div.dialog-shade", {}, box);

    shade.addEventListener("pointerdown", (event) => {
      if (event.target === shade) close(-1);
    });
    // Keys and focus are watched on the whole document while the dialog is
    // open, so focus can never wander behind the shade.
    function onKey(event) {
      if (event.key === "Escape") {
        event.preventDefault();
        close(-1);
      } else if (event.key === "Enter" && event.target === input && input.tagName === "INPUT") {
        event.preventDefault();
        close(0);
      } else if (event.key === "Tab") {
        trapFocus(box, event);
      }
    }
    function onFocus(event) {
      if (!box.contains(event.target)) (input ?? buttonRow.firstChild)?.focus();
    }
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("focusin", onFocus, true);

    function close(index) {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusin", onFocus, true);
      shade.remove();
      if (previousFocus && previousFocus.isConnected) previousFocus.focus?.();
      resolve({ index, text: input ? input.value.trim() : "" });
    }

    document.body.append(shade);
    if (input) {
      input.focus();
      input.select();
    } else {
      buttonRow.firstChild?.focus();
    }
  });
}

// Tab and Shift+Tab cycle through the box's focusable elements only.
function trapFocus(box, event) {
  const focusable = [...box.querySelectorAll("button, input, textarea, select, [tabindex]")].filter(
    (element) => !element.disabled && element.tabIndex >= 0 && element.offsetParent !== null,
  );
  if (focusable.length === 0) return;
  const first = focusable[0];
  const last = focusable[focusable.length - 1];
  if (event.shiftKey && document.activeElement === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && document.activeElement === last) {
    event.preventDefault();
    first.focus();
  } else if (!box.contains(document.activeElement)) {
    event.preventDefault();
    first.focus();
  }
}
