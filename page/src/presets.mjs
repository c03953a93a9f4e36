// Loading and stepping presets (factory and the user's own), and the preset
// list popover under the preset display's label.
import { defaultPatch } from "./descriptors.mjs";
import { h } from "./dom.mjs";
import { previewOn, readUserPresets, writeUserPresets } from "./user-presets.mjs";
import { CATEGORIES } from "../../presets/factory.mjs";
import { migrate } from "../../presets/patch.mjs";

// The browser's tenth category, shown while user presets exist.
export const MINE = { key: "mine", label: "My presets" };
const LIST_MAX_HEIGHT = 420;
const LIST_WINDOW_SHARE = 0.6;
const PRESETS_PAGE = "presets";

// `factory` is the factory list in the host's program order; `storage()` the
// page storage; `ctx()` the panel's context (the panel is made after this).
export function createPresets({ factory, storage, ctx }) {
  const userPresets = () => readUserPresets(storage);
  // Stepping's order: the factory presets, then the user's in stored order.
  const all = () => [...factory, ...userPresets()];
  // The current preset is the first whose name is the track's preset name.
  const current = (list = all()) => list.find((preset) => preset.name === ctx().track.output.presetName);

  function load(preset) {
    const panel = ctx();
    const { track } = panel;
    const output = track.output;
    output.presetName = preset.name;
    output.category = preset.category ?? "latin";
    // A whole new patch: what the preset leaves out takes its default, and a
    // pad without a recording entry loses its recording.
    output.patch = Object.assign(defaultPatch(panel.definition), structuredClone(migrate(preset.patch)));
    output.edited = false;
    panel.host.presetLoaded(track);
    panel.redraw();
    if (previewOn(storage)) panel.host.listen(track);
  }

  // With no current preset, "▶" starts at the first entry and "◀" at the
  // last, as if the unnamed sound sat where the list wraps around.
  function step(direction) {
    const list = all();
    const at = list.indexOf(current(list));
    const next = at < 0 ? (direction > 0 ? 0 : list.length - 1) : (at + direction + list.length) % list.length;
    load(list[next]);
  }

  function openList(anchor) {
    const panel = ctx();
    const element = panel.popover.toggle("presetList", anchor, () => presetList(panel));
    if (!element) return;
    // The current entry sits in the middle of the scrolling part and has the
    // focus (the first entry when none is current), so keys work at once.
    const scroller = element.querySelector(".preset-list-scroll");
    const mark = scroller.querySelector(".current");
    if (mark) scroller.scrollTop = mark.offsetTop - (scroller.clientHeight - mark.offsetHeight) / 2;
    (mark ?? scroller.querySelector("button"))?.focus({ preventScroll: true });
  }

  function presetList(panel) {
    const user = userPresets();
    const mark = current([...factory, ...user]);
    const choose = (preset) => {
      panel.popover.close();
      load(preset);
    };
    const entry = (preset) =>
      h(
        `button.preset-entry${preset === mark ? ".current" : ""}`,
        { type: "button", onclick: () => choose(preset), attrs: preset === mark ? { "aria-current": "true" } : {} },
        preset.name,
      );
    const groups = [
      { label: MINE.label, presets: user },
      ...CATEGORIES.map(({ key, label }) => ({ label, presets: factory.filter((preset) => preset.category === key) })),
    ].filter((group) => group.presets.length);
    // The window's share is measured on screen; the panel is zoomed.
    const maxHeight = Math.min((window.innerHeight * LIST_WINDOW_SHARE) / panel.zoom(), LIST_MAX_HEIGHT);
    return h(
      "div.popover.preset-list",
      { style: { maxHeight: `${maxHeight}px` }, attrs: { role: "dialog", "aria-label": "presets" } },
      h(
        "div.preset-list-scroll",
        {},
        groups.map((group) =>
          h(
            "div.preset-group",
            { attrs: { role: "group", "aria-label": group.label } },
            h("div.preset-group-title", {}, group.label),
            group.presets.map(entry),
          ),
        ),
      ),
      h(
        "button.preset-list-all",
        {
          type: "button",
          onclick: () => {
            panel.popover.close();
            panel.state.page = PRESETS_PAGE;
            panel.assigning.stop();
            panel.redraw();
          },
        },
        "All presets…",
      ),
    );
  }

  // Removes every user preset of that name and stores the list.
  function remove(name) {
    writeUserPresets(storage, userPresets().filter((preset) => preset.name !== name));
  }

  return { factory, load, step, openList, current, userPresets, remove };
}
