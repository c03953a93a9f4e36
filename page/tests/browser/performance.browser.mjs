// Measures, and reports without asserting timings: the time from navigation
// to the first full panel draw, a full redraw of each page, the frames
// while a knob is dragged, and the Presets tab's cards with their rhythm
// pictures. Goals: first draw under 300 ms, a redraw under 16 ms, a drag
// without dropped frames. The numbers also go to
// performance.json beside the built page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { centre, dial, openPage, showPage } from "./harness.mjs";
import { measuringSuite, median, round } from "./measuring.mjs";

const suite = measuringSuite("performance.json");
const { report } = suite;

// Notes when the panel's body first exists, as a test-side observer.
const WATCH_FIRST_DRAW = `
  new MutationObserver((_, observer) => {
    if (document.querySelector(".panel .panel-body") && !window.__firstDraw) {
      window.__firstDraw = performance.now();
      observer.disconnect();
    }
  }).observe(document, { childList: true, subtree: true });
`;

// How fast this machine builds DOM: creating 10000 elements, in ms (a recent
// desktop takes about 2 ms), so the numbers can be compared across machines.
const CALIBRATION = () => {
  const start = performance.now();
  const holder = document.createElement("div");
  for (let i = 0; i < 10000; i++) holder.append(document.createElement("span"));
  return performance.now() - start;
};

test("first full panel draw after navigation", async (t) => {
  const measure = (page) =>
    page
      .waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length > 0)
      .then(() =>
        page.evaluate(() => [window.__firstDraw, performance.getEntriesByName("first-contentful-paint")[0].startTime]),
      );
  const cold = [];
  const warm = [];
  const calibration = [];
  for (let run = 0; run < 3; run++) {
    const { page, close } = await openPage(suite.server, { viewport: { width: 1240, height: 552 }, initScript: WATCH_FIRST_DRAW });
    try {
      // A fresh browser, then the same page loaded again in it.
      cold.push(await measure(page));
      await page.reload();
      warm.push(await measure(page));
      calibration.push(await page.evaluate(CALIBRATION));
    } finally {
      await close();
    }
  }
  report.calibrationMs = round(median(calibration));
  report.firstDraw = {
    freshBrowserMs: round(median(cold.map(([draw]) => draw))),
    freshBrowserFirstPaintMs: round(median(cold.map(([, paint]) => paint))),
    reloadMs: round(median(warm.map(([draw]) => draw))),
    reloadFirstPaintMs: round(median(warm.map(([, paint]) => paint))),
  };
  t.diagnostic(
    `first panel draw (median of 3; goal < 300 ms): ${JSON.stringify(report.firstDraw)}; ` +
      `10000 elements take ${report.calibrationMs} ms here`,
  );
  assert.ok([...cold, ...warm].every(([draw, paint]) => draw > 0 && paint >= draw));
});

test("full redraw of each page", async (t) => {
  const { page, close } = await openPage(suite.server, { viewport: { width: 1240, height: 552 } });
  try {
    report.redrawMs = {};
    for (const label of ["Pads", "Rhythm", "Kit", "Matrix", "FX", "Presets"]) {
      await showPage(page, label);
      // A tab press redraws the whole panel; the layout read makes the
      // browser finish style and layout inside the measurement.
      const times = await page.evaluate(() => {
        const list = [];
        for (let i = 0; i < 30; i++) {
          const start = performance.now();
          document.querySelector(".tab.current").click();
          void document.querySelector(".panel-body").offsetHeight;
          list.push(performance.now() - start);
        }
        return list;
      });
      // The fastest shows the work itself; the median includes what else the
      // machine was doing.
      report.redrawMs[label] = { fastest: round(Math.min(...times)), median: round(median(times.slice(5))) };
    }
    t.diagnostic(`full redraw (script + style + layout; goal < 16 ms): ${JSON.stringify(report.redrawMs)}`);
    assert.equal(Object.keys(report.redrawMs).length, 6);
  } finally {
    await close();
  }
});

// Drags a knob with pointer moves every 8 ms (a 125 Hz mouse) while the page
// records its animation frames and the time each move's handling took.
async function measureDrag(page, name) {
  await page.evaluate(() => {
    window.__frames = [];
    window.__moves = [];
    let start = 0;
    window.addEventListener("pointermove", () => (start = performance.now()), true);
    window.addEventListener("pointermove", () => window.__moves.push(performance.now() - start));
    const frame = (time) => {
      window.__frames.push(time);
      if (window.__frames.length < 100000) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  const { x, y } = await centre(dial(page, name));
  await page.mouse.move(x, y);
  await page.mouse.down();
  const begin = await page.evaluate(() => performance.now());
  for (let i = 1; i <= 150; i++) {
    await page.mouse.move(x, y - (i % 100) * 1.2);
    await page.waitForTimeout(8);
  }
  const end = await page.evaluate(() => performance.now());
  await page.mouse.up();
  return page.evaluate(
    ([from, to]) => {
      const frames = window.__frames.filter((time) => time >= from && time <= to);
      const gaps = frames.slice(1).map((time, i) => time - frames[i]);
      return { gaps, moves: window.__moves };
    },
    [begin, end],
  );
}

test("frame time while dragging a knob", async (t) => {
  report.drag = {};
  for (const [label, name] of [["Pads", "Pad 1 Tone"], ["Kit", "Pad 4 Decay"], ["FX", "FX Room size"]]) {
    const { page, close } = await openPage(suite.server, { viewport: { width: 1240, height: 552 } });
    try {
      await showPage(page, label);
      const { gaps, moves } = await measureDrag(page, name);
      const sorted = [...gaps].sort((a, b) => a - b);
      report.drag[label] = {
        knob: name,
        frames: gaps.length,
        frameMedianMs: round(median(gaps)),
        frameP95Ms: round(sorted[Math.floor(sorted.length * 0.95)]),
        frameMaxMs: round(sorted.at(-1)),
        droppedFrames: gaps.filter((gap) => gap > 1.5 * (1000 / 60)).length,
        moveHandlingMedianMs: round(median(moves)),
        moveHandlingMaxMs: round(Math.max(...moves)),
      };
      assert.ok(gaps.length > 10 && moves.length > 100);
    } finally {
      await close();
    }
  }
  t.diagnostic(`knob drag: ${JSON.stringify(report.drag)}`);
});

// The Presets tab in a fresh page: from the tab press until every card of the
// first category has its rhythm picture (the engine module is made on this
// first use), then through all nine categories until all 73 cards have been
// drawn with their pictures; then the nine again, the pictures now cached.
// Goals: all cards under 600 ms the first time, under 150 ms cached.
const PRESET_SWEEP = async (pressTab) => {
  const nextTask = () =>
    new Promise((done) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = done;
      channel.port2.postMessage(0);
    });
  const drawn = () => [...document.querySelectorAll(".card-picture")].every((picture) => picture.children.length);
  const start = performance.now();
  let firstCategory = 0;
  let cards = 0;
  for (let i = 0; i < 9; i++) {
    if (i === 0 && pressTab) [...document.querySelectorAll(".tab")].find((tab) => tab.textContent === "Presets").click();
    else document.querySelectorAll(".preset-category")[i].click();
    while (!drawn()) await nextTask();
    void document.querySelector(".panel-body").offsetHeight;
    cards += document.querySelectorAll(".preset-card").length;
    if (i === 0) firstCategory = performance.now() - start;
  }
  return { firstCategory, all: performance.now() - start, cards };
};

test("Presets tab: every card with its rhythm picture, the first time and from the cache", async (t) => {
  const first = [];
  const cached = [];
  for (let run = 0; run < 3; run++) {
    const { page, close } = await openPage(suite.server, { viewport: { width: 1240, height: 552 } });
    try {
      first.push(await page.evaluate(PRESET_SWEEP, true));
      cached.push(await page.evaluate(PRESET_SWEEP, false));
    } finally {
      await close();
    }
  }
  report.presets = {
    cards: first[0].cards,
    firstTabDrawMs: round(median(first.map((sweep) => sweep.firstCategory))),
    allCardsFirstTimeMs: round(median(first.map((sweep) => sweep.all))),
    allCardsCachedMs: round(median(cached.map((sweep) => sweep.all))),
  };
  t.diagnostic(
    `Presets tab, median of 3 fresh pages (goals: all cards < 600 ms first, < 150 ms cached): ${JSON.stringify(report.presets)}`,
  );
  assert.ok([...first, ...cached].every((sweep) => sweep.cards === 73));
});
