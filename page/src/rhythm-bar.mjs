// The Rhythm page's bar: Follow the DAW, the family of grooves that suits the
// preset, the three takes and the list of all rhythms.
import { GROOVE_LABELS } from "../../app/synths/kelo/params.mjs";
import { h, iconButton } from "./dom.mjs";
import { applyGroove, currentTake, familyOf, RHYTHM_GROUPS, stepInFamily, TAKES } from "./grooves.mjs";
import { HOST } from "./bridge.mjs";
import { infoButton } from "./info.mjs";

const RHYTHM_PREVIEW_MS = 4200;
const FOLLOW_INFO =
  "Follow the DAW: start your DAW and Kelo plays the rhythm on its grid, also after a loop or a jump. The variation is the one in the Groove section. Drag ⠿ Write MIDI into a clip to keep the rhythm as notes (then switch this off).";

// Writes the groove (and a take's values), redraws, and lets it sound.
export function useGroove(ctx, groove, takeValues) {
  applyGroove(ctx.patch, groove, takeValues, (n) => ctx.value(`r${n}Mode`));
  ctx.changed(true);
  ctx.host.soundRhythmKey(RHYTHM_PREVIEW_MS);
}

export function rhythmBar(ctx) {
  const groove = Number(ctx.value("groove"));
  const family = familyOf(ctx.track.output.category);

  const follow = h("input", {
    type: "checkbox",
    checked: ctx.host.hostParam(HOST.rhythm) >= 0.5,
    onchange: (event) => ctx.host.sendHost(HOST.rhythm, event.target.checked ? 1 : 0),
  });

  const familySelect = h("select.family-select", {
    title: "the rhythms that suit this preset's family; ◀ ▶ step through them",
    attrs: { "aria-label": "Family" },
  });
  if (!family.includes(groove)) familySelect.append(new Option(GROOVE_LABELS[groove] ?? "Rhythm", ""));
  for (const index of family) familySelect.append(new Option(GROOVE_LABELS[index], String(index)));
  familySelect.value = family.includes(groove) ? String(groove) : "";
  familySelect.addEventListener("change", () => {
    if (familySelect.value !== "") useGroove(ctx, Number(familySelect.value));
  });

  const take = currentTake(ctx.value);
  const takes = TAKES.map((item) =>
    h(
      `button.take${item === take ? ".lit" : ""}`,
      {
        type: "button",
        title: `this rhythm, ${item.name}: use and hear it`,
        attrs: { "aria-pressed": String(item === take) },
        onclick: () => useGroove(ctx, groove, item.values),
      },
      item.name,
    ),
  );

  const allLabel = `All ${GROOVE_LABELS.length} rhythms`;
  const all = h("select.all-rhythms", {
    title: "every rhythm Kelo knows, by family: pick one to use and hear it",
    attrs: { "aria-label": allLabel },
  });
  all.append(new Option(allLabel, ""));
  for (const group of RHYTHM_GROUPS) {
    const element = h("optgroup", { label: group.label });
    for (const index of group.grooves) element.append(new Option(GROOVE_LABELS[index], String(index)));
    all.append(element);
  }
  all.addEventListener("change", () => {
    if (all.value !== "") useGroove(ctx, Number(all.value));
  });

  return h(
    "div.rhythm-bar",
    {},
    h(
      "label.follow",
      { title: "on: Kelo plays this rhythm while your DAW plays, in time with its grid (also after a loop or a jump)" },
      follow,
      "Follow the DAW",
    ),
    infoButton(ctx, FOLLOW_INFO),
    h("span.bar-separator"),
    h("label.family", {}, h("span", {}, "Family"), familySelect),
    iconButton("button.family-step", "◀", "the previous rhythm of the family", () =>
      useGroove(ctx, stepInFamily(family, groove, -1)),
    ),
    iconButton("button.family-step", "▶", "the next rhythm of the family", () =>
      useGroove(ctx, stepInFamily(family, groove, 1)),
    ),
    h("div.takes", {}, takes),
    h("span.bar-separator"),
    all,
  );
}
