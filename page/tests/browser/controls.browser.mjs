// Knobs, selects and the value popover in the real page.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import {
  dial, drag, knobText, openPage, parameterChanged, redrawn, serve, showPage, tap, withGluedPage, tapsInPage,
} from "./harness.mjs";
import { PARAM_INDEX } from "../../../app/synths/kelo/params.mjs";

let server;
before(async () => {
  server = await serve();
});
after(() => server.close());

const withPage = (body) => withGluedPage(server, body);

const popover = (page) => page.locator(".value-popover");

test("dragging: up and right increase, Shift is fine, steps and ranges hold", () =>
  withPage(async (page) => {
    // 90 px up from 0.4 s overshoots the top: 4 s.
    await drag(page, dial(page, "Pad 1 Decay"), 0, -90);
    assert.equal(await knobText(page, "Pad 1 Decay"), "4.00 s");
    await drag(page, dial(page, "Pad 1 Tone"), 18, 0);
    assert.equal(await knobText(page, "Pad 1 Tone"), "70%");
    await drag(page, dial(page, "Pad 1 Tone"), 0, 36);
    assert.equal(await knobText(page, "Pad 1 Tone"), "50%");
    // The same 36 px with Shift moves 800 / 180 times less.
    await drag(page, dial(page, "Pad 1 Level"), 0, -36, { shift: true });
    assert.equal(await knobText(page, "Pad 1 Level"), "85%");
    await drag(page, dial(page, "Pad 1 Tune"), 0, -30);
    assert.equal(await knobText(page, "Pad 1 Tune"), "+8.00");
    await drag(page, dial(page, "Pad 1 Pan"), -13, 0);
    assert.equal(await knobText(page, "Pad 1 Pan"), "L14");
    await showPage(page, "FX");
    await drag(page, dial(page, "FX Low"), 0, -10);
    assert.equal(await knobText(page, "FX Low"), "+1.5");
    await showPage(page, "Rhythm");
    await drag(page, dial(page, "Steps"), 0, 30);
    assert.equal(await knobText(page, "Steps"), "14");
  }));

test("a tap opens the popover after 240 ms; a move past 4 px does not", () =>
  withPage(async (page) => {
    const early = await tap(page, dial(page, "Pad 1 Tone"), 3, { selector: ".value-popover", after: 120 });
    assert.equal(early, 0, "not before 240 ms");
    await page.waitForTimeout(250);
    assert.equal(await popover(page).count(), 1, "a 3 px wobble is still a tap");
    assert.equal(await page.locator(".popover-title").textContent(), "Pad 1 Tone");
    assert.equal(await knobText(page, "Pad 1 Tone"), "60%");
    await page.getByRole("button", { name: "close" }).click();
    assert.equal(await popover(page).count(), 0);
    await tap(page, dial(page, "Pad 1 Snap"), 5);
    await page.waitForTimeout(400);
    assert.equal(await popover(page).count(), 0, "a 5 px move is a drag");
  }));

test("double taps reset; taps further apart open the popover", () =>
  withPage(async (page) => {
    const setTo = async (text) => {
      await drag(page, dial(page, "Pad 1 Tone"), 0, -36);
      assert.equal(await knobText(page, "Pad 1 Tone"), text);
      await page.waitForTimeout(400);
    };
    // Records when the popover opens and closes.
    await page.evaluate(() => {
      window.__popovers = [];
      const isPopover = (node) => node.classList?.contains("value-popover");
      new MutationObserver((records) => {
        for (const record of records) {
          if ([...record.removedNodes].some(isPopover)) window.__popovers.push("closed");
          if ([...record.addedNodes].some(isPopover)) window.__popovers.push("open");
        }
      }).observe(document.querySelector(".panel"), { childList: true });
    });
    const popovers = () => page.evaluate(() => window.__popovers.splice(0));
    // 200 ms apart: reset, no popover.
    await setTo("80%");
    await popovers();
    await tapsInPage(page, "Pad 1 Tone", [0, 200]);
    await page.waitForTimeout(400);
    assert.equal(await knobText(page, "Pad 1 Tone"), "60%");
    assert.deepEqual(await popovers(), []);
    // 300 ms apart: the popover opens at 240 ms, the second tap closes it and resets.
    await setTo("80%");
    await popovers();
    await tapsInPage(page, "Pad 1 Tone", [0, 300]);
    await page.waitForTimeout(400);
    assert.deepEqual(await popovers(), ["open", "closed"]);
    assert.equal(await knobText(page, "Pad 1 Tone"), "60%");
    // 400 ms apart: each tap opens it anew, nothing reset.
    await setTo("80%");
    await popovers();
    await tapsInPage(page, "Pad 1 Tone", [0, 400]);
    await page.waitForTimeout(400);
    assert.deepEqual(await popovers(), ["open", "closed", "open"]);
    assert.equal(await knobText(page, "Pad 1 Tone"), "80%");
  }));

test("the value popover: title, unit, number field, Default, and where it sits", () =>
  withPage(async (page) => {
    await tap(page, dial(page, "Pad 1 Decay"));
    await popover(page).waitFor();
    assert.equal(await page.locator(".popover-row span").textContent(), "Value (s)");
    const field = page.getByRole("spinbutton", { name: "Value (s)" });
    assert.equal(await field.inputValue(), "0.4");
    await field.fill("1.5");
    await field.press("Enter");
    assert.equal(await knobText(page, "Pad 1 Decay"), "1.50 s");
    await field.fill("99");
    await field.press("Enter");
    assert.equal(await knobText(page, "Pad 1 Decay"), "4.00 s", "clamped to the range");
    await page.getByRole("button", { name: "Default" }).click();
    assert.equal(await knobText(page, "Pad 1 Decay"), "400 ms");
    assert.equal(await field.inputValue(), "0.4");
    // Percent values show scaled up.
    await tap(page, dial(page, "Pad 1 Level"));
    await page.getByRole("spinbutton", { name: "Value (%)" }).waitFor();
    assert.equal(await page.getByRole("spinbutton", { name: "Value (%)" }).inputValue(), "80");
    // Placed 4 px under the knob and 40 px left of it, inside the panel.
    await tap(page, dial(page, "Pad 1 Tune"));
    await page.getByRole("dialog", { name: "Pad 1 Tune" }).waitFor();
    const knobBox = await page.locator('.knob[data-key="k1Tune"]').boundingBox();
    const box = await popover(page).boundingBox();
    assert.ok(Math.abs(box.y - (knobBox.y + knobBox.height + 4)) < 1.5, `top ${box.y}`);
    assert.ok(Math.abs(box.x - (knobBox.x - 40)) < 1.5, `left ${box.x}`);
    // A knob at the right edge keeps it 6 px inside.
    await showPage(page, "Kit");
    await tap(page, dial(page, "Pad 8 Tone"));
    await page.getByRole("dialog", { name: "Pad 8 Tone" }).waitFor();
    const sheet = await page.locator(".panel").boundingBox();
    const right = await popover(page).boundingBox();
    assert.ok(Math.abs(sheet.x + sheet.width - 6 - (right.x + right.width)) < 1.5);
    // A press elsewhere in the panel closes it; one on a knob does not.
    await tap(page, dial(page, "Pad 1 Tone"));
    await page.waitForTimeout(50);
    assert.equal(await popover(page).count(), 1);
    await page.locator(".kit-label").first().click();
    assert.equal(await popover(page).count(), 0);
  }));

test("keyboard: arrows move, Shift finer, Home and End, Delete and Backspace reset", () =>
  withPage(async (page) => {
    const knob = dial(page, "Pad 1 Tone");
    await knob.focus();
    await page.keyboard.press("ArrowUp");
    assert.equal(await knobText(page, "Pad 1 Tone"), "62%");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    assert.equal(await knobText(page, "Pad 1 Tone"), "58%");
    await page.keyboard.press("Shift+ArrowUp");
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-valuenow")), String(0.58 + 0.0045));
    await page.keyboard.press("End");
    assert.equal(await knobText(page, "Pad 1 Tone"), "100%");
    await page.keyboard.press("Delete");
    assert.equal(await knobText(page, "Pad 1 Tone"), "60%");
    await page.keyboard.press("Home");
    await page.keyboard.press("Backspace");
    assert.equal(await knobText(page, "Pad 1 Tone"), "60%");
    // A stepped knob moves at least one step.
    await showPage(page, "Rhythm");
    await dial(page, "Steps").focus();
    await page.keyboard.press("Shift+ArrowDown");
    assert.equal(await knobText(page, "Steps"), "15");
    // Enter opens the popover with the focus in its field; Escape closes it
    // and gives the focus back to the knob.
    await page.keyboard.press("Enter");
    assert.equal(await popover(page).count(), 1);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "Value");
    await page.keyboard.type("9");
    await page.keyboard.press("Enter");
    assert.equal(await knobText(page, "Steps"), "9");
    await page.keyboard.press("Escape");
    assert.equal(await popover(page).count(), 0);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "Steps");
    // The knobs can be reached with Tab.
    await dial(page, "Rhythm Density").focus();
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute("aria-label")), "Rhythm Variation");
  }));

test("selects store the option's value and redraw; the info button toggles its text", () =>
  withPage(async (page) => {
    await showPage(page, "Matrix");
    assert.equal(await dial(page, "LFO 1 Rate").count(), 0, "Sync 1 bar: no Rate");
    await page.getByRole("combobox", { name: "LFO 1 Sync" }).selectOption({ label: "free (Hz)" });
    assert.equal(await dial(page, "LFO 1 Rate").count(), 1);
    assert.equal(await dial(page, "LFO 1 Bars").count(), 0);
    await page.getByRole("combobox", { name: "LFO 1 Sync" }).selectOption({ label: "own length (bars)" });
    assert.equal(await dial(page, "LFO 1 Rate").count(), 0);
    assert.equal(await knobText(page, "LFO 1 Bars"), "8 bars");
    assert.equal(await page.locator(".preset-label").textContent(), "Kelo*");
    await showPage(page, "Rhythm");
    const info = page.getByRole("button", { name: "help" }).last();
    await info.click();
    assert.match(await page.locator(".info-popover").textContent(), /^Hold any key that is not a pad/);
    await info.click();
    assert.equal(await page.locator(".info-popover").count(), 0);
  }));

// The focused control by its accessible name or text; the document when
// nothing in it has the focus.
const focused = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return "(document)";
    return `${element.tagName.toLowerCase()} ${element.getAttribute("aria-label") ?? element.textContent.trim()}`;
  });

test("a full redraw keeps the keyboard focus: Tab goes on from the same control, or from where a removed one was", () =>
  withPage(async (page) => {
    const hostValue = (key, value) => (page) => parameterChanged(page, 5 + PARAM_INDEX[key], value);
    const cases = [
      { name: "a tab pressed", control: (page) => page.getByRole("tab", { name: "Kit" }), act: (page) => page.keyboard.press("Enter") },
      { name: "a select changed", tab: "Rhythm", control: (page) => page.getByRole("combobox", { name: "Phrase" }), act: (page) => page.keyboard.press("ArrowDown") },
      { name: "a pad tile pressed", tab: "Pads", control: (page) => page.locator(".pad-tile").nth(2), act: (page) => page.keyboard.press("Enter") },
      { name: "Copy pressed", control: (page) => page.getByRole("button", { name: "Copy" }), act: (page) => page.keyboard.press("Space") },
      { name: "a host value", control: (page) => dial(page, "Pad 3 Tone"), act: hostValue("k3Snap", 0.9) },
      { name: "a host value while the popover has the focus", control: (page) => dial(page, "Pad 3 Decay"),
        act: async (page) => {
          await page.keyboard.press("Enter");
          await page.locator(".value-popover .popover-field").waitFor();
          await hostValue("k3Snap", 0.2)(page);
        } },
      // The focused knob goes away: the focus goes to what came after it.
      { name: "a host value removing the knob", tab: "Matrix", gone: true,
        setUp: hostValue("l1Sync", 0), control: (page) => dial(page, "LFO 1 Rate"), act: hostValue("l1Sync", 3) },
    ];
    for (const { name, tab, setUp, control, act, gone } of cases) {
      if (tab) await showPage(page, tab);
      if (setUp) await redrawn(page, () => setUp(page));
      await control(page).focus();
      const before = await focused(page);
      await page.keyboard.press("Tab");
      const next = await focused(page);
      await page.keyboard.press("Tab");
      const afterNext = await focused(page);
      await page.keyboard.press("Shift+Tab");
      await page.keyboard.press("Shift+Tab");
      assert.equal(await focused(page), before, name);
      await redrawn(page, () => act(page));
      if (gone) {
        assert.equal(await focused(page), next, `${name}: the focus after the redraw`);
        await page.keyboard.press("Tab");
        assert.equal(await focused(page), afterNext, `${name}: the next Tab`);
      } else {
        assert.equal(await focused(page), before, `${name}: the focus after the redraw`);
        await page.keyboard.press("Tab");
        assert.equal(await focused(page), next, `${name}: the next Tab`);
      }
    }
  }));
