// Connecting sources to knobs: tap-to-assign, dragging a source, the slot
// editor in the popover, and the matrix table.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { centre, dial, openPage, serve, showPage, tap, withGluedPage } from "./harness.mjs";

let server;
before(async () => {
  server = await serve();
});
after(() => server.close());

const withPage = (body) => withGluedPage(server, body);

const chip = (page, label) => page.locator(".source-chip", { hasText: new RegExp(`^${label}$`) });
const banner = (page) => page.locator(".assign-banner");
const toast = (page) => page.locator("#toast");

// The matrix rows as the table shows them.
async function matrix(page) {
  await showPage(page, "Matrix");
  return page.evaluate(() =>
    [...document.querySelectorAll(".matrix-row:not(.matrix-head)")].map((row) => {
      const field = (selector) => row.querySelector(selector);
      return {
        active: row.classList.contains("active"),
        src: field(".matrix-source").value,
        dst: field(".matrix-target").value,
        min: field(".matrix-percent").value,
        max: row.querySelectorAll(".matrix-percent")[1].value,
        via: field(".matrix-via").value,
        disabled: field(".matrix-target").disabled && field(".matrix-via").disabled,
      };
    }),
  );
}

async function dragOnto(page, from, to) {
  const start = await centre(from);
  const end = await centre(to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(end.x, end.y, { steps: 10 });
  await page.mouse.up();
}

test("tap a source, then a knob: a slot with the source's default range, its popover open", () =>
  withPage(async (page) => {
    await chip(page, "Random").click();
    assert.equal(await banner(page).isVisible(), true);
    assert.equal(await banner(page).textContent(), "Tap a knob: Random will move itCancel");
    assert.equal(await chip(page, "Random").getAttribute("aria-pressed"), "true");
    // Assigning survives a redraw (the next pad), and a select press assigns nothing.
    await page.getByRole("button", { name: "next pad" }).click();
    await page.getByRole("combobox", { name: "Pad 2 Choke" }).click();
    await page.keyboard.press("Escape");
    assert.equal(await banner(page).isVisible(), true);
    await tap(page, dial(page, "Pad 2 Tune"));
    assert.equal(await banner(page).isVisible(), false);
    await page.locator(".value-popover .slot-editor").waitFor();
    assert.equal(await page.locator(".knob[data-key=k2Tune]").getAttribute("class"), "knob knob-large modulatable modulated");
    await page.getByRole("button", { name: "close" }).click();
    // Velocity on the same knob: unipolar range; Random again: no second slot.
    await chip(page, "Velocity").click();
    await tap(page, dial(page, "Pad 2 Tune"));
    await chip(page, "Random").click();
    await tap(page, dial(page, "Pad 2 Tune"));
    const rows = await matrix(page);
    assert.deepEqual(rows.slice(0, 3).map(({ active, src, dst, min, max, via }) => [active, src, dst, min, max, via]), [
      [true, "4", "k2Tune", "-25.0", "25.0", "0"],
      [true, "3", "k2Tune", "0.0", "35.0", "0"],
      [false, "0", "", "", "", "0"],
    ]);
  }));

test("a knob that can't be modulated says so and assigning goes on; Cancel and tabs end it", () =>
  withPage(async (page) => {
    await showPage(page, "Rhythm");
    await chip(page, "LFO 2").click();
    await tap(page, dial(page, "Steps"));
    assert.equal(await toast(page).textContent(), "This knob can't be modulated");
    assert.equal(await banner(page).isVisible(), true);
    assert.match(await page.locator(".panel").getAttribute("class"), /assigning/);
    await page.getByRole("button", { name: "Cancel" }).click();
    assert.equal(await banner(page).isVisible(), false);
    await chip(page, "LFO 2").click();
    await chip(page, "LFO 2").click();
    assert.equal(await banner(page).isVisible(), false, "the same source again stops");
    await chip(page, "LFO 2").click();
    await showPage(page, "FX");
    assert.equal(await banner(page).isVisible(), false, "another page ends assigning");
    // A macro's handle is a source too.
    const handle = page.getByRole("button", { name: "Macro 1: drag onto a knob, or tap and then tap a knob" });
    assert.equal(await handle.textContent(), "✥");
    await handle.click();
    assert.match(await banner(page).textContent(), /Macro 1/);
  }));

test("dragging a source onto a knob connects it; dropping elsewhere does nothing", () =>
  withPage(async (page) => {
    await showPage(page, "FX");
    await dragOnto(page, chip(page, "Step"), dial(page, "FX Glue"));
    await page.locator(".value-popover .slot-editor").waitFor();
    await dragOnto(page, chip(page, "Step"), page.locator(".fx-master .section-title"));
    await dragOnto(page, page.locator(".macro-handle").nth(2), dial(page, "Master Volume"));
    const rows = await matrix(page);
    assert.deepEqual(rows.filter((row) => row.active).map((row) => [row.src, row.dst]), [["5", "glue"], ["10", "volume"]]);
    assert.equal(await page.locator(".drag-label").count(), 0);
  }));

test("all eight slots in use: the add row is disabled and a drop only shows the toast", () =>
  withPage(async (page) => {
    await showPage(page, "Matrix");
    const add = page.getByRole("button", { name: "+ Add a modulation" });
    await add.click();
    await add.click();
    let rows = await matrix(page);
    assert.equal(rows.filter((row) => row.active).length, 1, "the second press finds LFO 1 on the first target");
    assert.deepEqual([rows[0].src, rows[0].dst, rows[0].min, rows[0].max], ["1", "k1Tune", "-25.0", "25.0"]);
    // Fill the other seven rows by choosing a source on each empty row.
    for (let n = 2; n <= 8; n++) {
      await page.getByRole("combobox", { name: `Source ${n}` }).selectOption({ label: "Step" });
      await page.getByRole("combobox", { name: `Target ${n}` }).selectOption(`k${n}Level`);
    }
    assert.equal(await add.isDisabled(), true);
    assert.match(await page.locator(".matrix-note").textContent(), /^8 of 8 slots in use\./);
    await showPage(page, "Pads");
    await dragOnto(page, chip(page, "Aftertouch"), dial(page, "Pad 1 Snap"));
    assert.equal(await toast(page).textContent(), "All 8 modulation slots are in use: remove one in the Matrix first");
    assert.equal(await page.locator(".value-popover").count(), 0);
    rows = await matrix(page);
    assert.equal(rows.some((row) => row.src === "7"), false);
  }));

test("the matrix table: removing by choosing —, typed ranges clamped, empty rows disabled", () =>
  withPage(async (page) => {
    await showPage(page, "Matrix");
    assert.deepEqual(
      await page.locator(".matrix-head .matrix-cell").allTextContents(),
      ["Slot", "Source", "Target", "Min", "Max", "Via", ""],
    );
    assert.equal(await page.getByRole("combobox", { name: "Source 1" }).getAttribute("title"), "pick a source to use this slot");
    await page.getByRole("combobox", { name: "Source 1" }).selectOption({ label: "Velocity" });
    assert.equal(await page.getByRole("combobox", { name: "Source 1" }).getAttribute("title"), "the source that moves the target");
    // Targets are grouped by section and written "section · label".
    const groups = await page.locator('select[aria-label="Target 1"] optgroup').evaluateAll((list) =>
      list.map((group) => [group.label, group.children.length, group.children[0].textContent]),
    );
    assert.deepEqual(groups[0], ["Pad 1", 10, "Pad 1 · Tune"]);
    assert.deepEqual(groups.at(-1), ["Master", 1, "Master · Volume"]);
    assert.equal(groups.reduce((sum, group) => sum + group[1], 0), 119);
    const min = page.getByRole("spinbutton", { name: "Min 1" });
    await min.fill("150");
    await min.press("Tab");
    assert.equal(await min.inputValue(), "100.0");
    await min.fill("");
    await min.press("Tab");
    assert.equal(await min.inputValue(), "0.0");
    await page.getByRole("combobox", { name: "Via 1" }).selectOption({ label: "Mod wheel" });
    let rows = await matrix(page);
    assert.deepEqual([rows[0].min, rows[0].via], ["0.0", "6"]);
    await page.getByRole("combobox", { name: "Source 1" }).selectOption({ label: "—" });
    rows = await matrix(page);
    assert.deepEqual(rows[0], { active: false, src: "0", dst: "", min: "", max: "", via: "0", disabled: true });
    assert.equal(await page.getByRole("button", { name: "remove this modulation" }).first().isDisabled(), true);
  }));

test("the slot editor: LFO speed row, sliders, via, removal, adding from the popover", () =>
  withPage(async (page) => {
    await tap(page, dial(page, "Pad 1 Color"));
    await page.locator(".value-popover").waitFor();
    assert.equal(await page.locator(".popover-note").textContent(), "No modulation yet. Add a source:");
    await page.getByRole("combobox", { name: "+ Add a source …" }).selectOption({ label: "LFO 1" });
    assert.equal(
      await page.locator(".popover-note").textContent(),
      "Modulation: as the source goes from low to high, the knob moves from Min to Max",
    );
    const editor = page.locator(".slot-editor");
    assert.equal(await editor.locator(".slot-speed").getAttribute("title"), "LFO 1 speed");
    // Sync "1 bar": no speed knob; free: Rate; own length: Bars.
    assert.equal(await editor.locator(".slot-speed .knob").count(), 0);
    await editor.getByRole("combobox", { name: "LFO 1 Sync" }).selectOption({ label: "free (Hz)" });
    assert.equal(await editor.locator(".slot-speed .knob").getAttribute("data-key"), "l1Rate");
    await editor.getByRole("combobox", { name: "LFO 1 Sync" }).selectOption({ label: "own length (bars)" });
    assert.equal(await editor.locator(".slot-speed .knob").getAttribute("data-key"), "l1Bars");
    assert.deepEqual(await editor.locator(".slot-percent").allTextContents(), ["-25%", "+25%"]);
    await editor.getByRole("slider", { name: "Max" }).fill("60");
    assert.deepEqual(await editor.locator(".slot-percent").allTextContents(), ["-25%", "+60%"]);
    await editor.getByRole("slider", { name: "Min" }).dblclick();
    assert.deepEqual(await editor.locator(".slot-percent").allTextContents(), ["0%", "+60%"]);
    const via = editor.getByRole("combobox", { name: "Via 1" });
    assert.equal(await via.getAttribute("title"), "via: a second source that scales this one (e.g. the mod wheel for vibrato depth)");
    assert.equal((await via.locator("option").allTextContents())[0], "via —");
    // Velocity has no speed.
    await editor.getByRole("combobox", { name: "Source 1" }).selectOption({ label: "Velocity" });
    assert.equal(await page.locator(".slot-editor .slot-speed").count(), 0);
    assert.equal(await page.locator(".value-popover").count(), 1, "the popover stays open");
    const rows = await matrix(page);
    assert.deepEqual([rows[0].src, rows[0].dst, rows[0].min, rows[0].max], ["3", "k1Color", "0.0", "60.0"]);
    // Removing it from the popover.
    await showPage(page, "Pads");
    await tap(page, dial(page, "Pad 1 Color"));
    await page.locator(".slot-editor").waitFor();
    await page.locator(".slot-editor").getByRole("button", { name: "remove this modulation" }).click();
    assert.equal(await page.locator(".slot-editor").count(), 0);
    assert.equal(await page.locator(".knob[data-key=k1Color]").getAttribute("class"), "knob knob-large modulatable");
  }));

test("a popover with many slots stays inside the panel and scrolls; its add row is in the mouse's reach", async () => {
  const { page, errors, close } = await openPage(server, { glue: true, viewport: { width: 1240, height: 552 } });
  try {
    await tap(page, dial(page, "Pad 1 Decay"));
    const popover = page.locator(".value-popover");
    await popover.waitFor();
    const add = page.getByRole("combobox", { name: "+ Add a source …" });
    const sources = ["LFO 1", "LFO 2", "Random", "Velocity", "Mod wheel"];
    for (const [i, source] of sources.entries()) {
      await add.selectOption({ label: source });
      await page.locator(".value-popover .slot-editor").nth(i).waitFor();
      if (i < 2) continue;
      // The popover is placed again once it has grown (before the next frame).
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      const panel = await page.locator(".panel").boundingBox();
      const box = await popover.boundingBox();
      const slots = `${i + 1} slots`;
      assert.ok(box.x >= panel.x + 6 - 1, `${slots}: left ${box.x}`);
      assert.ok(box.y >= panel.y + 6 - 1, `${slots}: top ${box.y}`);
      assert.ok(box.x + box.width <= panel.x + panel.width - 6 + 1, `${slots}: right ${box.x + box.width}`);
      assert.ok(box.y + box.height <= panel.y + panel.height - 6 + 1, `${slots}: bottom ${box.y + box.height}`);
      // The wheel over the popover scrolls it to its end, where the mouse
      // finds "+ Add a source …".
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.wheel(0, 2000);
      const reached = await add.evaluate((select) =>
        new Promise((done) =>
          requestAnimationFrame(() => {
            const { x, y, width, height } = select.getBoundingClientRect();
            done(document.elementFromPoint(x + width / 2, y + height / 2) === select);
          }),
        ),
      );
      assert.ok(reached, `${slots}: "+ Add a source …" is under the mouse`);
    }
    assert.deepEqual(errors.filter((text) => !text.includes("404")), []);
  } finally {
    await close();
  }
});
