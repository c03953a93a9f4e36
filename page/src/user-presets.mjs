// The user's own presets in the page storage, the Save dialog and the
// preview switch.
import { h } from "./dom.mjs";

export const USER_PRESETS_KEY = "lumstedKeloPresets";
export const PREVIEW_KEY = "lumstedPresetPreview";

// The stored list; missing or unreadable counts as empty, and so does an
// entry without a name or a patch.
export function readUserPresets(storage) {
  try {
    const list = JSON.parse(storage().getItem(USER_PRESETS_KEY) ?? "[]");
    return Array.isArray(list) ? list.filter(isPreset) : [];
  } catch {
    return [];
  }
}

const isPreset = (entry) =>
  typeof entry?.name === "string" && entry.name !== "" && typeof entry.patch === "object" && entry.patch !== null;

export function writeUserPresets(storage, list) {
  storage().setItem(USER_PRESETS_KEY, JSON.stringify(list));
}

// Saving under a name replaces every preset of that name; the new one stands last.
export function savePreset(list, name, category, patch) {
  return [...list.filter((preset) => preset.name !== name), { name, category, patch: structuredClone(patch) }];
}

export const previewOn = (storage) => storage().getItem(PREVIEW_KEY) !== "off";

export function previewSwitch(ctx, storage) {
  const on = previewOn(storage);
  return h(
    `button.preview${on ? ".on" : ""}`,
    {
      type: "button",
      title: on
        ? "Preview on: picking a preset plays it (also the sounds in the track settings) · click: off"
        : "Preview off: picking a preset stays silent · click: on",
      attrs: { "aria-label": "preset preview", "aria-pressed": String(on) },
      onclick: () => {
        storage().setItem(PREVIEW_KEY, on ? "off" : "on");
        ctx.redraw();
      },
    },
    on ? "🔊" : "🔇",
  );
}

export async function saveDialog(ctx, storage) {
  const output = ctx.track.output;
  const current = (output.presetName ?? "").replace(/\*$/, "");
  const { index, text } = await ctx.host.dialog({
    title: "Save as your own preset",
    text: "Your presets are kept on this computer, for every project. Find them under Presets › My presets.",
    field: { value: current || "My sound", label: "Preset name" },
    buttons: ["Save", "Cancel"],
  });
  if (index !== 0 || !text) return;
  writeUserPresets(storage, savePreset(readUserPresets(storage), text, output.category || "latin", output.patch));
  output.presetName = text;
  output.edited = false;
  ctx.host.presetLoaded(ctx.track);
  ctx.redraw();
  ctx.notify(`Saved the Kelo preset "${text}"`);
}
