// Element building. h("button.tab", { title, onclick }, "Pads"): a tag with
// optional classes after dots, properties (on* as listeners, `attrs` as
// attributes, `style` as an object or text, `dataset`), then children.
export function h(spec, props = {}, ...children) {
  const [tag, ...classes] = spec.split(".");
  const element = document.createElement(tag || "div");
  if (classes.length) element.className = classes.join(" ");
  applyProps(element, props);
  append(element, children);
  return element;
}

const SVG_NS = "http://www.w3.org/2000/svg";

export function svg(tag, attrs = {}, ...children) {
  const element = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attrs)) element.setAttribute(name, value);
  append(element, children);
  return element;
}

function applyProps(element, props) {
  for (const [name, value] of Object.entries(props ?? {})) {
    if (value === undefined || value === null || value === false) continue;
    if (name.startsWith("on")) element.addEventListener(name.slice(2), value);
    else if (name === "attrs") for (const [a, v] of Object.entries(value)) element.setAttribute(a, v);
    else if (name === "style" && typeof value === "object") {
      for (const [property, text] of Object.entries(value)) {
        if (property.startsWith("--")) element.style.setProperty(property, text);
        else element.style[property] = text;
      }
    }
    else if (name === "dataset") Object.assign(element.dataset, value);
    else if (name === "class") element.className = value;
    else element[name] = value;
  }
}

export function append(element, children) {
  for (const child of children.flat(Infinity)) {
    if (child === undefined || child === null || child === false) continue;
    element.append(child instanceof Node ? child : String(child));
  }
}

// The options of each list, built once and cloned into every drop-down that
// shows it (a full redraw fills many).
const optionCache = new WeakMap();

// Fills a drop-down with the options of a shared list (an array that does
// not change) and selects `current`.
export function sharedOptions(select, entries, current) {
  let fragment = optionCache.get(entries);
  if (!fragment) {
    fragment = document.createDocumentFragment();
    buildOptions(fragment, entries);
    optionCache.set(entries, fragment);
  }
  select.append(fragment.cloneNode(true));
  if (current !== undefined) select.value = String(current);
  return select;
}

// A drop-down of [value, text] pairs or { label, options } groups.
export function buildOptions(select, entries, current) {
  for (const entry of entries) {
    if (!Array.isArray(entry)) {
      const group = h("optgroup", { label: entry.label });
      buildOptions(group, entry.options, current);
      select.append(group);
      continue;
    }
    const [value, text, extra] = entry;
    const option = new Option(text, String(value));
    if (extra?.disabled) option.disabled = true;
    if (extra?.hidden) option.hidden = true;
    select.append(option);
  }
  if (current !== undefined) select.value = String(current);
  return select;
}

// A button showing a symbol: its title is also its accessible name.
export function iconButton(spec, symbol, title, onclick) {
  return h(spec, { type: "button", title, onclick, attrs: { "aria-label": title } }, symbol);
}
