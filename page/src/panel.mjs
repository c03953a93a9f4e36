// The panel: the one editor sheet with its header, tabs and macro knobs,
// sources row and the body of the current page. A full redraw rebuilds it;
// value changes update the controls in place.
import { createControl } from "./controls.mjs";
import { macroSource } from "./descriptors.mjs";
import { append, h } from "./dom.mjs";
import { holdFocus } from "./focus.mjs";
import { realClock } from "./gesture.mjs";
import { panelHeader } from "./header.mjs";
import { knobHandlers } from "./knob.mjs";
import { createAssigning, macroHandle, sourcesRow } from "./modulation.mjs";
import { PAD_NOTES, padName } from "./pads.mjs";
import { createPopovers } from "./popover.mjs";
import { THEME_CLASS } from "./theme.mjs";
import { createThrottle } from "./throttle.mjs";

const COLUMNS = 60;
const ROOMY_WIDTH = 1080;
const REDRAW_DELAY_MS = 60;
const PRESETS_TAB = { key: "presets", label: "Presets" };

// `widgets` maps widget names to builders (ctx, item) → element; `extras`
// carries the header's additions (see header.mjs); `patterns` is the page's
// pattern generator for the widgets that show rhythms.
export function createPanel({ definition, layout, host, widgets, extras, overlay, zoom, patterns }) {
  const sheet = h(`div.panel.${THEME_CLASS}`, { hidden: true });
  overlay.append(sheet);
  knobHandlers(sheet);

  const state = {
    page: "pads",
    selectedPad: 1,
    copyMode: false,
    category: "latin",
    assigning: null,
  };
  let track = null;
  let controls = [];
  let refreshers = [];
  let body = null;
  let presetLabelElement = null;
  let pressed = false;
  let roomy = true;

  const value = (key) => {
    const patch = track.output.patch;
    return Object.hasOwn(patch, key) ? patch[key] : definition.param(key)?.value;
  };

  const ctx = {
    definition,
    layout,
    host,
    patterns,
    state,
    value,
    get track() {
      return track;
    },
    get patch() {
      return track.output.patch;
    },
    set(key, next, redraw = false) {
      track.output.patch[key] = next;
      report(redraw);
    },
    changed: (redraw = false) => report(redraw),
    control: (key, options) => createControl(ctx, key, options),
    widget: (name, item = {}) => (widgets[name] ? widgets[name](ctx, item) : null),
    addControl: (update) => controls.push(update),
    onRefresh: (refresh) => refreshers.push(refresh),
    redraw: () => render(),
    refresh,
    close,
    sheet: () => sheet,
    zoom,
    roomy: () => roomy,
    notify: (text) => host.notify(text),
    slotsFullText: () =>
      `All ${definition.slotCount} modulation slots are in use: remove one in the Matrix first`,
    setPressed(down) {
      pressed = down;
    },
    presetLabel,
    padName: (n) => padName(value, track.output.patch, n),
    playPad: (n) => host.playNote(track, PAD_NOTES[n - 1], 0.9),
  };
  ctx.popover = createPopovers(ctx);
  ctx.assigning = createAssigning(ctx);

  function presetLabel(output) {
    return `${output.presetName || "Kelo"}${output.edited ? "*" : ""}`;
  }

  // Reporting a change: the track is edited, the values go to the plug-in,
  // then a full redraw or an update in place.
  function report(redraw) {
    track.output.edited = true;
    host.patchChanged(track);
    if (presetLabelElement) presetLabelElement.textContent = presetLabel(track.output);
    if (redraw) render();
    else refresh();
  }

  function refresh() {
    for (const update of controls) update();
    for (const paint of refreshers) paint();
    ctx.popover.refresh();
  }

  // Requests (host values, deliveries) join the redraw already pending, so a
  // steady stream of host values still redraws every 60 ms; a redraw that
  // falls while a knob is pressed is skipped.
  const scheduled = createThrottle(
    () => {
      if (!pressed && track) render();
    },
    REDRAW_DELAY_MS,
    realClock,
  );
  const scheduleRender = () => scheduled.request();

  function items(list) {
    return list.flatMap((item) => {
      if (typeof item === "string") return [ctx.control(item)];
      if (item.when) return item.when(value) ? items(item.items) : [];
      if (item.widget === "separator") return [h("span.separator")];
      if (item.widget) return [ctx.widget(item.widget, item)];
      return [ctx.control(item.key, item)];
    });
  }

  function sectionElement(section, withSpan) {
    const style = withSpan && section.span ? { gridColumn: `span ${Math.round(section.span * COLUMNS)}` } : {};
    if (section.column) {
      return h("div.section-column", { style }, section.column.map((inner) => sectionElement(inner, false)));
    }
    const headParts = [
      ...(section.head ?? []).map((key) => ctx.control(key)),
      ...items(section.headItems ?? []),
    ];
    const head =
      section.title || headParts.length
        ? h("div.section-head", {}, section.title ? h("h2.section-title", {}, section.title) : null, headParts)
        : null;
    return h(
      `section.section${section.className ? `.${section.className}` : ""}`,
      { style },
      head,
      h("div.section-body", {}, items(section.items ?? [])),
    );
  }

  function pageBody() {
    const element = h(`main.panel-body.page-${state.page}`, { attrs: { "aria-label": currentPageLabel() } });
    if (state.page === PRESETS_TAB.key) {
      element.append(ctx.widget("presetBrowser") ?? h("div"));
      return element;
    }
    const page = layout.pages.find((item) => item.key === state.page) ?? layout.pages[0];
    const sections = page.sections.filter((section) => (roomy ? !section.phoneOnly : !section.roomyOnly));
    const grid = roomy && sections.some((section) => section.span);
    element.classList.toggle("grid", grid);
    element.append(...sections.map((section) => sectionElement(section, grid)));
    return element;
  }

  function currentPageLabel() {
    return [...layout.pages, PRESETS_TAB].find((page) => page.key === state.page)?.label ?? "";
  }

  function tabs() {
    return h(
      "nav.tabs",
      { attrs: { role: "tablist" } },
      [...layout.pages, PRESETS_TAB].map((page) =>
        h(
          `button.tab${page.key === state.page ? ".current" : ""}`,
          {
            type: "button",
            attrs: { role: "tab", "aria-selected": String(page.key === state.page) },
            onclick: () => {
              state.page = page.key;
              ctx.assigning.stop();
              // The new body starts at the top.
              render({ keepScroll: false });
            },
          },
          page.label,
        ),
      ),
    );
  }

  function macros() {
    return h(
      "div.macros",
      {},
      layout.macros.map((key) => {
        const param = definition.param(key);
        const source = macroSource(key);
        return h("div.macro", {}, ctx.control(key, { size: "small" }), macroHandle(ctx, source, param.label));
      }),
    );
  }

  function render({ keepScroll = true } = {}) {
    if (!track) return;
    scheduled.cancel();
    // Known before the popover closes: focus inside it goes back to its knob.
    const restoreFocus = holdFocus(sheet, ctx.popover.current());
    ctx.popover.close();
    const scroll = keepScroll ? body?.scrollTop ?? 0 : 0;
    controls = [];
    refreshers = [];
    const header = panelHeader(ctx, extras);
    presetLabelElement = header.querySelector(".preset-label");
    const tabRow = roomy
      ? h("div.tab-row", {}, tabs(), macros())
      : h("div.tab-rows", {}, h("div.macro-row", {}, macros()), tabs());
    const showSources = state.page !== PRESETS_TAB.key || layout.sourcesOnPresets;
    body = pageBody();
    sheet.classList.toggle("roomy", roomy);
    sheet.replaceChildren();
    append(sheet, [header, tabRow, showSources ? sourcesRow(ctx) : null, body]);
    if (scroll) body.scrollTop = scroll;
    ctx.assigning.show();
    for (const paint of refreshers) paint();
    restoreFocus();
  }

  // A popover closes on any press in the panel outside it, except on a knob,
  // an info button or the preset display.
  sheet.addEventListener(
    "pointerdown",
    (event) => {
      const current = ctx.popover.current();
      if (!current || current.element.contains(event.target)) return;
      if (event.target.closest?.(".knob, .info, .preset-display")) return;
      ctx.popover.close();
    },
    true,
  );

  // The panel is roomy while the sheet is at least 1080 px wide.
  new ResizeObserver(() => {
    const width = sheet.offsetWidth;
    if (!width) return;
    const next = layout.designed && width >= ROOMY_WIDTH;
    if (next !== roomy) {
      roomy = next;
      render();
    }
  }).observe(sheet);

  function open(openTrack, page = "pads") {
    track = openTrack;
    state.page = page;
    state.category = track.output.category;
    sheet.hidden = false;
    render();
  }

  function close() {
    sheet.hidden = true;
    track = null;
  }

  return {
    open,
    close,
    render,
    scheduleRender,
    presetLabel,
    isOpen: () => track !== null,
    track: () => track,
    sheet,
    ctx,
  };
}
