// The Presets tab: a column of categories, the search field and the cards
// (name, rhythm picture, groove tag). `presets` is the preset loader of
// presets.mjs.
import { GROOVE_LABELS } from "../../app/synths/kelo/params.mjs";
import { h, iconButton } from "./dom.mjs";
import { rhythmPicture } from "./preset-picture.mjs";
import { MINE } from "./presets.mjs";
import { CATEGORIES } from "../../presets/factory.mjs";

export function presetBrowser(ctx, presets) {
  ctx.state.presetSearch ??= "";
  const root = h("div.preset-browser");
  // A redraw while typing keeps the typing in the field.
  const typing = document.activeElement?.classList.contains("preset-search");
  build(ctx, presets, root);
  if (typing) {
    let pending = true;
    ctx.onRefresh(() => {
      if (pending) root.querySelector(".preset-search").focus();
      pending = false;
    });
  }
  return root;
}

// A category press rebuilds the tab alone: nothing else on the panel shows
// the browser's category.
function build(ctx, presets, root) {
  const { state } = ctx;
  const categories = presets.userPresets().length ? [...CATEGORIES, MINE] : CATEGORIES;
  const column = h(
    "section.section.preset-categories",
    { attrs: { "aria-label": "categories" } },
    categories.map(({ key, label }) =>
      h(
        `button.preset-category${key === state.category ? ".current" : ""}`,
        {
          type: "button",
          attrs: { "aria-pressed": String(key === state.category) },
          onclick: () => {
            state.category = key;
            state.presetSearch = "";
            build(ctx, presets, root);
          },
        },
        label,
      ),
    ),
  );
  const field = h("input.preset-search", {
    type: "search",
    value: state.presetSearch,
    placeholder: "Search presets",
    attrs: { "aria-label": "search presets" },
  });
  const cards = h("div.preset-cards");

  function fill() {
    const query = state.presetSearch.trim().toLowerCase();
    // While searching the shown category is only outlined.
    column.classList.toggle("searching", query !== "");
    cards.replaceChildren(...presetCards(ctx, presets, query));
  }
  field.addEventListener("input", () => {
    state.presetSearch = field.value;
    fill();
  });
  fill();
  root.replaceChildren(column, h("section.section.preset-results", {}, field, cards));
}

// The groove's name; House (the default) when the preset sets none.
export function presetTag(ctx, preset) {
  const groove = Object.hasOwn(preset.patch, "groove") ? preset.patch.groove : ctx.definition.param("groove").value;
  return GROOVE_LABELS[groove] ?? "Rhythm";
}

function presetCards(ctx, presets, query) {
  const user = presets.userPresets();
  const current = presets.current([...presets.factory, ...user]);
  let shown;
  if (query) {
    shown = [...presets.factory, ...user].filter((preset) =>
      `${preset.name} ${presetTag(ctx, preset)}`.toLowerCase().includes(query),
    );
  } else if (ctx.state.category === MINE.key) {
    shown = user;
  } else {
    shown = presets.factory.filter((preset) => preset.category === ctx.state.category);
  }
  if (!shown.length) return [h("p.preset-empty", {}, query ? "No preset with that name." : "No presets here yet.")];
  const mine = new Set(user);
  return shown.map((preset) => card(ctx, presets, preset, preset === current, mine.has(preset)));
}

function card(ctx, presets, preset, current, user) {
  // A user preset's rhythm is known by its name and patch: saving again
  // under the name gives a new picture.
  const key = user ? `${preset.name}\n${JSON.stringify(preset.patch)}` : preset;
  return h(
    `div.preset-card${current ? ".current" : ""}`,
    {},
    h(
      "button.preset-card-load",
      { type: "button", title: `load ${preset.name}`, onclick: () => presets.load(preset) },
      h("span.preset-card-name", {}, preset.name),
      rhythmPicture(ctx, preset, key),
      h("span.preset-card-tag", {}, presetTag(ctx, preset)),
    ),
    user ? iconButton("button.preset-card-delete", "✕", "delete this preset", () => askDelete(ctx, presets, preset.name)) : null,
  );
}

async function askDelete(ctx, presets, name) {
  const answer = await ctx.host.askChoice(`Delete the preset "${name}"?`, ["Yes", "No"]);
  if (answer !== 0) return;
  presets.remove(name);
  ctx.redraw();
}
