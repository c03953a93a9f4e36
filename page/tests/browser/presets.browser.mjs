// The preset browser in the built page: the factory presets against the built
// plug-in's programs, stepping, the list popover, the Presets tab (categories,
// search, cards, rhythm pictures, deleting), the preview switch, and user
// presets kept through the plug-in's storage.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import {
  base64, calls, clearCalls, messages, parameterChanged, redrawn, serve, showPage, stateChanged, WASM_PATH, withGluedPage,
} from "./harness.mjs";
import { pluginPrograms } from "./plugin-programs.mjs";
import { GROOVE_LABELS, PARAMS, PARAM_INDEX } from "../../../app/synths/kelo/params.mjs";
import { FACTORY_PRESETS } from "../../../presets/factory.mjs";
import { createPatternGenerator } from "../../src/engine.mjs";
import { patchToValues } from "../../../presets/patch.mjs";
import { createDefinition, defaultPatch } from "../../src/descriptors.mjs";
import { hostValues } from "../../src/host-values.mjs";

const USER_KEY = "lumstedKeloPresets";
const CATEGORY_LABELS = [
  "Latin", "Afro & world", "Electronic", "Techno & electro", "Industrial & Schranz", "Trance & psy",
  "Hip-hop & trap", "Tribal", "Euclid & glitch",
];
const hostIndex = (key) => 5 + PARAM_INDEX[key];

let server;
let plugin;
before(async () => {
  server = await serve();
});
after(() => server.close());
// The plug-in's programs, read once from the built binary.
const programs = () => (plugin ??= pluginPrograms());

const withPage = (body, options) => withGluedPage(server, body, options);

const label = (page) => page.locator(".preset-label").textContent();
const next = (page) => page.getByRole("button", { name: "next preset" }).click();
const previous = (page) => page.getByRole("button", { name: "previous preset" }).click();
const card = (page, name) => page.getByTitle(`load ${name}`, { exact: true });
const cardNames = (page) => page.locator(".preset-card-name").allTextContents();
const categoryButtons = (page) => page.locator(".preset-category");
const category = (page, name) => page.locator(".preset-category", { hasText: new RegExp(`^${name}$`) });
const search = (page) => page.getByRole("searchbox", { name: "search presets" });
const storedList = async (page) => JSON.parse(await page.evaluate((key) => localStorage.getItem(key), USER_KEY));
const storeMessages = async (page) => (await messages(page)).filter((text) => text.startsWith(`plugin store ${USER_KEY}|`));
const noteStates = async (page) =>
  (await calls(page)).filter((call) => call.name === "setState" && call.args[0] === "note").map((call) => call.args[1]);
// Host index → value of the parameters the page sent since the calls were cleared.
const sentValues = async (page) =>
  new Map((await calls(page)).filter((call) => call.name === "setParameterValue").map((call) => call.args));

const windowStorage = (entries) => base64(entries.map(([key, value]) => `${key}\t${base64(value)}`).join("\n"));
const deliver = (page, entries) => stateChanged(page, "windowStorage", windowStorage(entries));

async function savePreset(page, name) {
  await page.getByRole("button", { name: "Save", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Save as your own preset" });
  await dialog.getByRole("textbox", { name: "Preset name" }).fill(name);
  await page.keyboard.press("Enter");
  await dialog.waitFor({ state: "detached" });
}

test("every factory preset loads exactly the values of the plug-in's program of the same number", async (t) => {
  const built = programs();
  if (built.skip) return t.skip(built.skip);
  assert.equal(built.programs.length, 73);
  await withPage(async (page) => {
    // The page sends only what changes, so its values are the plug-in's
    // fresh ones plus everything sent since.
    // "▶" pressed 73 times from boot, in the page; per press the label
    // shown after it and the values sent.
    const presses = await page.evaluate((count) => {
      const button = document.querySelector('[aria-label="next preset"]');
      const list = [];
      for (let i = 0; i < count; i++) {
        window.__calls.length = 0;
        button.click();
        list.push({
          label: document.querySelector(".preset-label").textContent,
          sent: window.__calls.filter((call) => call.name === "setParameterValue").map((call) => call.args),
        });
      }
      return list;
    }, built.programs.length);
    const values = [...built.fresh];
    for (const [p, { name, values: program }] of built.programs.entries()) {
      const { label: shown, sent } = presses[p];
      assert.ok(sent.every(([index]) => index >= 5), "only engine parameters");
      for (const [index, value] of sent) values[index] = value;
      assert.equal(shown, name.slice(name.indexOf(": ") + 2));
      const differing = [];
      for (let index = 5; index < program.length; index++) {
        const tolerance = 1e-6 * Math.max(1, Math.abs(program[index]));
        if (Math.abs(values[index] - program[index]) > tolerance) {
          differing.push(`${PARAMS[index - 5].key}: page ${values[index]}, plug-in ${program[index]}`);
        }
      }
      assert.deepEqual(differing, [], name);
    }
  });
});

test("a program the host loads names the plug-in's preset, clears the mark and stepping goes on from it", async (t) => {
  const built = programs();
  if (built.skip) return t.skip(built.skip);
  const nameOf = (p) => built.programs[p].name.slice(built.programs[p].name.indexOf(": ") + 2);
  await withPage(async (page) => {
    for (const p of [4, 27, 65, 72]) {
      // Past the echo guard of the values the last load sent.
      await page.waitForTimeout(750);
      await parameterChanged(page, hostIndex("k1Tune"), 11 + p / 100);
      await page.waitForFunction(() => document.querySelector(".preset-label").textContent.endsWith("*"));
      await page.evaluate((index) => window.programLoaded(index), p);
      await page.waitForFunction((name) => document.querySelector(".preset-label").textContent === name, nameOf(p));
      await next(page);
      assert.equal(await label(page), nameOf((p + 1) % 73), `▶ after program ${p}`);
    }
    await page.evaluate(() => window.programLoaded(200));
    await page.waitForTimeout(150);
    assert.equal(await label(page), nameOf(0));
  });
});

test("a project opening on a factory program shows it unedited; a value the program does not have marks it", () =>
  withPage(async (page) => {
    const definition = createDefinition();
    const level = PARAM_INDEX.k1Level;
    for (const p of [4, 27, 65]) {
      const preset = FACTORY_PRESETS[p];
      const values = hostValues(definition, { ...defaultPatch(definition), ...preset.patch });
      // The plug-in names the program and sends every value it holds.
      await redrawn(page, () =>
        page.evaluate(([program, list]) => {
          window.programLoaded(program);
          list.forEach((value, t) => window.parameterChanged(5 + t, value));
        }, [p, values]),
      );
      assert.equal(await label(page), preset.name, `program ${p}`);
      await redrawn(page, () => parameterChanged(page, 5 + level, values[level] > 0.5 ? 0.1 : 0.9));
      assert.equal(await label(page), `${preset.name}*`, `program ${p}, Pad 1 Level changed`);
    }
  }));

// Saves a preset under `name` and deletes it again: the track keeps a name
// that no preset has.
async function nameNothingMatches(page, name) {
  await savePreset(page, name);
  await showPage(page, "Presets");
  await category(page, "My presets").click();
  await page.locator(".preset-card", { hasText: name }).getByRole("button", { name: "delete this preset" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Yes" }).click();
}

test("stepping wraps over the factory and the user presets; with no current preset ▶ gives the first, ◀ the last", () =>
  withPage(async (page) => {
    const steps = async (cases) => {
      for (const [press, expected] of cases) {
        await press(page);
        assert.equal(await label(page), expected);
      }
    };
    // At boot the name is "Kelo".
    await steps([[previous, "Glitch Insects"], [next, "Init"], [previous, "Glitch Insects"]]);
    await savePreset(page, "First mine");
    await savePreset(page, "Last mine");
    await steps([
      [next, "Init"],
      [previous, "Last mine"],
      [previous, "First mine"],
      [previous, "Glitch Insects"],
      [next, "First mine"],
    ]);
    await nameNothingMatches(page, "Gone");
    await steps([[previous, "Last mine"]]);
    await nameNothingMatches(page, "Gone again");
    await steps([[next, "Init"]]);
  }));

test("Init after Havana Nights sets the groove back to House and removes both random-tune slots", () =>
  withPage(async (page) => {
    const activeSlots = async () => {
      await showPage(page, "Matrix");
      const count = await page.locator(".matrix-target:not([disabled])").count();
      await showPage(page, "Presets");
      return count;
    };
    await showPage(page, "Presets");
    await card(page, "Havana Nights").click();
    let sent = await sentValues(page);
    assert.equal(sent.get(hostIndex("groove")), 0);
    assert.equal(sent.get(hostIndex("m2Src")), 4);
    assert.equal(await activeSlots(), 2);
    await clearCalls(page);
    await category(page, "Electronic").click();
    await card(page, "Init").click();
    sent = await sentValues(page);
    assert.equal(sent.get(hostIndex("groove")), 6);
    for (const key of ["m1Src", "m1Dst", "m2Src", "m2Dst"]) assert.equal(sent.get(hostIndex(key)), 0, key);
    for (const key of ["m1Min", "m1Max", "m2Min", "m2Max", "rvSize", "k2Model", "k2Pan"]) {
      assert.equal(sent.get(hostIndex(key)), PARAMS[PARAM_INDEX[key]].default, key);
    }
    assert.equal(await activeSlots(), 0);
  }));

test("with preview off picking a preset stays silent; with it on the rhythm key sounds", () =>
  withPage(async (page) => {
    const preview = page.getByRole("button", { name: "preset preview" });
    await preview.click();
    assert.equal(await preview.getAttribute("aria-pressed"), "false");
    await clearCalls(page);
    await next(page);
    await page.locator(".preset-label").click();
    await page.locator(".preset-entry", { hasText: "Rumba Patio" }).click();
    await showPage(page, "Presets");
    await card(page, "Bossa Lounge").click();
    assert.equal(await label(page), "Bossa Lounge");
    assert.deepEqual(await noteStates(page), []);
    await page.getByRole("button", { name: "preset preview" }).click();
    await card(page, "Rio Carnival").click();
    assert.deepEqual(await noteStates(page), ["120 0.9"]);
  }));

test("the preset list: groups, the current entry highlighted in the middle, choosing, All presets…, a second press closes it", () =>
  withPage(async (page) => {
    const list = page.getByRole("dialog", { name: "presets" });
    const groups = () => list.getByRole("group").evaluateAll((items) => items.map((item) => item.getAttribute("aria-label")));
    await page.locator(".preset-label").click();
    assert.deepEqual(await groups(), CATEGORY_LABELS);
    assert.equal(await list.locator(".current").count(), 0, "nothing is current at boot");
    await page.locator(".preset-label").click();
    assert.equal(await list.count(), 0, "a second press closes it");

    await savePreset(page, "Mine");
    await page.locator(".preset-label").click();
    assert.deepEqual(await groups(), ["My presets", ...CATEGORY_LABELS]);
    await list.getByRole("button", { name: "Goa Temple" }).click();
    assert.equal(await list.count(), 0);
    assert.equal(await label(page), "Goa Temple");

    await page.locator(".preset-label").click();
    const placement = await list.evaluate((element) => {
      const scroller = element.querySelector(".preset-list-scroll");
      const current = scroller.querySelector(".current");
      const middle = (box) => box.top + box.height / 2;
      return {
        current: current.textContent,
        offCentre: Math.abs(middle(current.getBoundingClientRect()) - middle(scroller.getBoundingClientRect())),
        height: element.getBoundingClientRect().height,
        scrolls: scroller.scrollHeight > scroller.clientHeight,
        last: [...element.querySelectorAll("button")].at(-1).textContent,
      };
    });
    assert.equal(placement.current, "Goa Temple");
    assert.ok(placement.offCentre < 2, `${placement.offCentre} px off the middle`);
    // 900 px of window at zoom 1: 420 px, not 60 % of 900.
    assert.ok(Math.abs(placement.height - 420) < 1, `${placement.height} px high`);
    assert.ok(placement.scrolls);
    assert.equal(placement.last, "All presets…");

    await list.getByRole("button", { name: "All presets…" }).click();
    assert.equal(await list.count(), 0);
    assert.equal(await page.getByRole("tab", { name: "Presets" }).getAttribute("aria-selected"), "true");
  }));

test("Presets tab: nine categories, a tenth while user presets exist; cards, tags, the current card, empty texts", () =>
  withPage(async (page) => {
    await showPage(page, "Presets");
    assert.deepEqual(await categoryButtons(page).allTextContents(), CATEGORY_LABELS);
    assert.equal(await category(page, "Latin").getAttribute("aria-pressed"), "true", "the track's category");
    assert.deepEqual(await cardNames(page), [
      "Havana Nights", "Rumba Patio", "Rio Carnival", "Sertão Baião", "Bossa Lounge",
      "Reggaeton Club", "Cumbia Sonidera", "Soca Road March",
    ]);
    const havana = card(page, "Havana Nights");
    assert.equal(await havana.locator(".preset-card-tag").textContent(), "Son clave");
    assert.equal(await page.locator(".preset-card-delete").count(), 0, "factory cards cannot be deleted");
    await card(page, "Rumba Patio").click();
    assert.deepEqual(await page.locator(".preset-card.current .preset-card-name").allTextContents(), ["Rumba Patio"]);

    await category(page, "Electronic").click();
    assert.equal(await card(page, "Init").locator(".preset-card-tag").textContent(), "House", "no groove set");

    // Entries arriving from the plug-in are seen at the next redraw; a groove
    // outside the list is tagged "Rhythm".
    await deliver(page, [[USER_KEY, JSON.stringify([{ name: "Odd", category: "latin", patch: { groove: 99 } }])]]);
    assert.deepEqual(await categoryButtons(page).allTextContents(), [...CATEGORY_LABELS, "My presets"]);
    await category(page, "My presets").click();
    assert.equal(await card(page, "Odd").locator(".preset-card-tag").textContent(), "Rhythm");
    assert.equal(await page.locator(".preset-card", { hasText: "Odd" }).getByRole("button", { name: "delete this preset" }).count(), 1);

    // The last user preset gone: "My presets" goes, its place says so.
    await page.getByRole("button", { name: "delete this preset" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Yes" }).click();
    assert.deepEqual(await categoryButtons(page).allTextContents(), CATEGORY_LABELS);
    assert.equal(await page.locator(".preset-empty").textContent(), "No presets here yet.");
    await search(page).fill("no such thing");
    assert.equal(await page.locator(".preset-empty").textContent(), "No preset with that name.");
    assert.equal(await search(page).getAttribute("placeholder"), "Search presets");
  }));

test("searching: name and tag, only the cards rebuilt, the text kept through redraws, cleared by a category", () =>
  withPage(async (page) => {
    await showPage(page, "Presets");
    await page.evaluate(() => {
      document.querySelector(".preset-categories").marked = true;
      document.querySelector(".preset-search").marked = true;
    });
    const current = () =>
      category(page, "Latin").evaluate((element) => [getComputedStyle(element).backgroundColor, getComputedStyle(element).borderTopColor]);
    assert.equal((await current())[0], "rgb(227, 173, 60)", "highlighted");
    await search(page).pressSequentially("HoUsE ");
    const houses = ["House", "Tech house", "Afro house"];
    const expected = FACTORY_PRESETS.filter(
      (preset) => preset.name.toLowerCase().includes("house") || houses.includes(GROOVE_LABELS[preset.patch.groove ?? 6]),
    ).map((preset) => preset.name);
    const found = await cardNames(page);
    assert.deepEqual(found, expected);
    for (const name of ["Micro House", "Tech House Groove", "Afro House Sunset", "Init", "Shaker Tech"]) {
      assert.ok(found.includes(name), name);
    }
    assert.deepEqual(
      await page.evaluate(() => [document.querySelector(".preset-categories").marked, document.querySelector(".preset-search").marked]),
      [true, true],
      "typing rebuilds only the cards",
    );
    assert.deepEqual(await current(), ["rgba(0, 0, 0, 0)", "rgb(227, 173, 60)"], "outlined while searching");

    // A redraw from the plug-in keeps the text, the cards and the typing.
    await parameterChanged(page, hostIndex("k1Tune"), 4);
    await page.waitForFunction(() => !document.querySelector(".preset-search").marked);
    assert.equal(await search(page).inputValue(), "HoUsE ");
    assert.deepEqual(await cardNames(page), expected);
    assert.equal(await page.evaluate(() => document.activeElement.className), "preset-search");

    // User presets are searched after the factory ones.
    await savePreset(page, "My house");
    assert.deepEqual(await cardNames(page), [...expected, "My house"]);

    await category(page, "Tribal").click();
    assert.equal(await search(page).inputValue(), "");
    assert.deepEqual(await cardNames(page), ["Tribal Ritual", "Taiko Thunder", "Jungle Fire"]);
    assert.equal(await category(page, "Tribal").getAttribute("aria-pressed"), "true");
  }));

test("saving \"My sound\" twice keeps one entry: the second, standing last", () =>
  withPage(async (page) => {
    await savePreset(page, "My sound");
    await savePreset(page, "Other");
    await parameterChanged(page, hostIndex("k1Tune"), 5);
    await savePreset(page, "My sound");
    const list = await storedList(page);
    assert.deepEqual(list.map((preset) => preset.name), ["Other", "My sound"]);
    assert.equal(list[1].patch.k1Tune, 5);
    assert.equal(list[0].patch.k1Tune, 0);
  }));

test("deleting a user preset: No changes nothing, Yes removes every preset of that name", () =>
  withPage(async (page) => {
    const stored = JSON.stringify([
      { name: "Twin", category: "latin", patch: { density: 0.2 } },
      { name: "Solo", category: "afro", patch: { density: 0.4 } },
      { name: "Twin", category: "techno", patch: { density: 0.6 } },
    ]);
    await deliver(page, [[USER_KEY, stored]]);
    await showPage(page, "Presets");
    await category(page, "My presets").click();
    assert.deepEqual(await cardNames(page), ["Twin", "Solo", "Twin"]);
    await clearCalls(page);
    const remove = page.locator(".preset-card").first().getByRole("button", { name: "delete this preset" });
    await remove.click();
    const dialog = page.getByRole("dialog", { name: 'Delete the preset "Twin"?' });
    assert.deepEqual(await dialog.getByRole("button").allTextContents(), ["Yes", "No"]);
    await dialog.getByRole("button", { name: "No" }).click();
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), USER_KEY), stored);
    assert.deepEqual(await messages(page), []);
    assert.deepEqual(await cardNames(page), ["Twin", "Solo", "Twin"]);

    await remove.click();
    await dialog.getByRole("button", { name: "Yes" }).click();
    assert.deepEqual((await storedList(page)).map((preset) => preset.name), ["Solo"]);
    assert.equal((await storeMessages(page)).length, 1);
    assert.deepEqual(await cardNames(page), ["Solo"]);
  }));

test("user presets survive a reload: the plug-in hands back what the page stored", () =>
  withPage(async (page) => {
    await parameterChanged(page, hostIndex("k1Tune"), 7);
    // The host value's redraw rebuilds the header: let it pass before pressing Save.
    await page.waitForFunction(() =>
      document.querySelector('.knob[data-key="k1Tune"] [aria-valuenow]')?.getAttribute("aria-valuenow") === "7",
    );
    await savePreset(page, "Keeper");
    // The plug-in's side: the last value stored under each key.
    const kept = new Map();
    for (const text of await messages(page)) {
      if (!text.startsWith("plugin store ")) continue;
      const [key, value] = text.slice("plugin store ".length).split("|");
      kept.set(key, value);
    }
    await page.reload();
    await page.waitForSelector(".panel .panel-body");
    assert.ok((await messages(page)).includes("plugin hello"));
    await showPage(page, "Presets");
    assert.deepEqual(await categoryButtons(page).allTextContents(), CATEGORY_LABELS, "nothing before the delivery");
    const lines = [...kept].filter(([, value]) => value !== "").map(([key, value]) => `${key}\t${value}`);
    await stateChanged(page, "windowStorage", base64(lines.join("\n")));
    await category(page, "My presets").click();
    await clearCalls(page);
    await card(page, "Keeper").click();
    assert.equal(await label(page), "Keeper");
    assert.equal((await sentValues(page)).get(hostIndex("k1Tune")), 7);
  }));

test("a corrupt stored list: the browser works without user presets and the text stays until the next save", () =>
  withPage(async (page) => {
    const corrupt = '[{"name":"Broken","patch":';
    await deliver(page, [[USER_KEY, corrupt]]);
    await clearCalls(page);
    await showPage(page, "Presets");
    assert.deepEqual(await categoryButtons(page).allTextContents(), CATEGORY_LABELS);
    await page.locator(".preset-label").click();
    assert.equal(await page.getByRole("group", { name: "My presets" }).count(), 0);
    await page.locator(".preset-label").click();
    await previous(page);
    await next(page);
    assert.equal(await label(page), "Init");
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), USER_KEY), corrupt);
    assert.deepEqual(await storeMessages(page), []);
    await savePreset(page, "Fresh");
    assert.deepEqual((await storedList(page)).map((preset) => preset.name), ["Fresh"]);
  }));

// A card's picture of a pattern, worked out here on its own: velocity sums per
// whole step, over the largest.
function expectedHeights({ hits, steps }) {
  const sums = Array(steps).fill(0);
  for (const hit of hits) sums[Math.floor(hit.step) % steps] += hit.velocity;
  const largest = Math.max(0.001, ...sums);
  return sums.map((sum) => `${Math.round(18 + (82 * sum) / largest)}%`);
}

test("rhythm pictures show one bar of the preset's own rhythm, and come from the cache the next time", async () => {
  const generator = createPatternGenerator(() => readFileSync(WASM_PATH), patchToValues);
  await withPage(async (page) => {
    await showPage(page, "Presets");
    await search(page).fill("trap");
    await page.waitForFunction(() => [...document.querySelectorAll(".card-picture")].every((picture) => picture.children.length));
    const shown = await page.locator(".preset-card").evaluateAll((cards) =>
      cards.map((element) => [
        element.querySelector(".preset-card-name").textContent,
        [...element.querySelectorAll(".card-picture-step")].map((bar) => bar.style.height),
      ]),
    );
    assert.ok(shown.length >= 3);
    for (const [name, heights] of shown) {
      const preset = FACTORY_PRESETS.find((item) => item.name === name);
      assert.deepEqual(heights, expectedHeights(await generator.generate(preset.patch, 1, 0)), name);
    }
    // Back to a category seen before: every picture is there at once.
    await category(page, "Latin").click();
    await page.waitForFunction(() => [...document.querySelectorAll(".card-picture")].every((picture) => picture.children.length));
    const atOnce = await page.evaluate(() => {
      document.querySelector(".preset-category:nth-child(2)").click();
      document.querySelector(".preset-category:nth-child(1)").click();
      return [...document.querySelectorAll(".card-picture")].map((picture) => picture.children.length);
    });
    assert.ok(atOnce.every((count) => count === 16), JSON.stringify(atOnce));
  });
});
