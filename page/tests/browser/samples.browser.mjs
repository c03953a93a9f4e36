// Loading samples onto pads: real audio files made by sox, picked through the
// page's file picker, decoded by the browser and sent to the plug-in's glue;
// the plug-in's deliveries of stored recordings.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  base64, calls, clearCalls, messages, openPage, parameterChanged, serve, showPage, stateChanged,
} from "./harness.mjs";

const FILE_FAILED = "Kelo: the file did not load";
const PAD_MODEL = (n) => 5 + 12 * (n - 1);

let server;
let folder;
const file = (name) => join(folder, name);
before(async () => {
  server = await serve();
  folder = await mkdtemp(join(tmpdir(), "kelo-samples-"));
  const sox = (...args) => execFileSync("sox", ["-D", "-n", ...args]);
  // Two different channels, so the mix to one channel shows.
  sox("-r", "44100", "-c", "2", "-b", "16", file("ten seconds.wav"), "synth", "10", "sine", "441", "sine", "882", "gain", "-6");
  sox("-r", "48000", "-c", "1", "-b", "16", file("just over three.wav"), "synth", "3.04", "sine", "200", "gain", "-6");
  // 24 bits: the decoder's floats and sox's agree to float precision.
  sox("-r", "48000", "-c", "1", "-b", "24", file("half.flac"), "synth", "0.5", "sine", "1000", "gain", "-6");
  await writeFile(file("notes.wav"), "These are words, not sound.\n".repeat(40));
  await writeFile(file("empty.wav"), "");
});
after(async () => {
  await server.close();
  await rm(folder, { recursive: true, force: true });
});

// A fresh page with the glue; the console must stay clean apart from 404s and
// `warnings` warnings about files that did not load.
async function withPage(body, { warnings = 0 } = {}) {
  const opened = await openPage(server, { glue: true });
  try {
    await body(opened.page, opened.errors);
    const failed = opened.errors.filter((text) => text.startsWith(FILE_FAILED));
    assert.equal(failed.length, warnings);
    assert.deepEqual(opened.errors.filter((text) => !text.includes("404") && !text.startsWith(FILE_FAILED)), []);
  } finally {
    await opened.close();
  }
}

// Presses Load sample and hands the file to the picker it opens. Resolves to
// the page's time just before the file was handed over.
async function loadFile(page, path) {
  const [chooser] = await Promise.all([
    page.waitForEvent("filechooser"),
    page.getByRole("button", { name: "Load sample" }).click(),
  ]);
  const start = await page.evaluate(() => performance.now());
  await chooser.setFiles(path);
  return start;
}

const sentCount = (page, text) =>
  page.evaluate((wanted) => window.__calls.filter((call) => call.args[0] === wanted).length, text);
const waitForSent = (page, text, count = 1) =>
  page.waitForFunction(
    ([wanted, n]) => window.__calls.filter((call) => call.args[0] === wanted).length >= n,
    [text, count],
  );

// What reached the plug-in, in order: values as "index=value", messages with
// parts shortened to their length, notes as "note …". Gestures left out.
async function sentSequence(page) {
  return (await calls(page)).flatMap(({ name, args }) => {
    if (name === "setParameterValue") return [`${args[0]}=${args[1]}`];
    if (name === "setState") return [`${args[0]} ${args[1]}`];
    if (name !== "postMessage") return [];
    const text = args[0];
    if (text.startsWith("plugin padpart ")) return [`padpart ${text.length - "plugin padpart ".length}`];
    return [text.replace(/^plugin /, "")];
  });
}

// The recording sent: its head's fields and its frames.
async function sentRecording(page) {
  const texts = await messages(page);
  const head = texts.findLast((text) => text.startsWith("plugin padbegin "));
  const from = texts.lastIndexOf(head);
  const data = texts
    .slice(from + 1)
    .filter((text) => text.startsWith("plugin padpart "))
    .map((text) => text.slice("plugin padpart ".length))
    .join("");
  const [pad, id, name] = head.slice("plugin padbegin ".length).split("|");
  const bytes = Buffer.from(data, "base64");
  return {
    pad: Number(pad),
    id,
    name: Buffer.from(name, "base64").toString("utf8"),
    characters: data.length,
    frames: new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4),
  };
}

// sox's reading of a file as floats, one array per channel (optionally resampled).
function soxChannels(path, channels, rate) {
  const raw = execFileSync("sox", [path, "-t", "f32", ...(rate ? ["-r", String(rate)] : []), "-"], {
    maxBuffer: 1 << 27,
  });
  const all = new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
  return Array.from({ length: channels }, (_, c) => all.filter((_, i) => i % channels === c));
}

const maxDifference = (frames, expected) =>
  frames.reduce((most, value, i) => Math.max(most, Math.abs(value - expected(i))), 0);

const padNames = (page) => page.locator(".pad-name").allTextContents();

// The pad names from pad `first` on, once they read `expected` (the redraw
// after a delivery is debounced) or 5 s have passed.
async function settledNames(page, first, expected) {
  const range = (names) => names.slice(first - 1, first - 1 + expected.length);
  await page
    .waitForFunction(
      ([from, wanted]) => {
        const names = [...document.querySelectorAll(".pad-name")].map((name) => name.textContent);
        return JSON.stringify(names.slice(from - 1, from - 1 + wanted.length)) === JSON.stringify(wanted);
      },
      [first, expected],
      { timeout: 5000 },
    )
    .catch(() => {});
  return range(await padNames(page));
}

// Every toast text shown from now on, watched from inside the page (a slow
// machine could miss one that has faded already).
const watchToasts = (page) =>
  page.evaluate(() => {
    window.__toasts = [];
    const toast = document.getElementById("toast");
    new MutationObserver((records) => {
      for (const record of records) if (record.addedNodes.length) window.__toasts.push(toast.textContent);
    }).observe(toast, { childList: true });
  });
const toasts = (page) => page.evaluate(() => window.__toasts);

test("a 10 s stereo file at 44.1 kHz: values, then its first 3 s in 12 parts, a word, and the pad sounds", () =>
  withPage(async (page) => {
    const button = page.getByRole("button", { name: "Load sample" });
    assert.equal(await button.getAttribute("title"), "put a sound of your own on this pad: From this device");
    await clearCalls(page);
    await watchToasts(page);
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), button.click()]);
    assert.equal(await chooser.element().getAttribute("accept"), "audio/*,.wav,.mp3,.ogg,.flac,.aif,.aiff,.m4a");
    assert.equal(chooser.isMultiple(), false);
    await chooser.setFiles(file("ten seconds.wav"));
    await waitForSent(page, "plugin padend");
    await page.waitForFunction(() => window.__calls.some((call) => call.args[1] === "36 0.9"));
    const recording = await sentRecording(page);
    assert.match(recording.id, /^pad-[0-9a-z]+-[0-9a-z]{5}$/);
    assert.deepEqual(await sentSequence(page), [
      // Sound Sample, Decay 4 s, Tone 1, Bend 0; then the recording; then the pad.
      "5=18", "7=4", "8=1", "11=0",
      `padbegin 1|${recording.id}|${base64("ten seconds")}`,
      ...Array(11).fill("padpart 65536"), "padpart 47104",
      "padend",
      "note 36 0.9",
    ]);
    const timed = await calls(page);
    const played = timed.find((call) => call.args[1] === "36 0.9").time;
    const reported = timed.find((call) => call.name === "setParameterValue").time;
    assert.ok(played - reported >= 295, `the pad sounds ${played - reported} ms after the change`);
    assert.equal(recording.frames.length, 144000);
    assert.equal(recording.characters, 768000);
    // The browser's 48 kHz against sox's, both channels mixed to one.
    const [left, right] = soxChannels(file("ten seconds.wav"), 2, 48000);
    const difference = maxDifference(recording.frames, (i) => (left[i] + right[i]) / 2);
    assert.ok(difference < 1e-3, `frames differ from sox's by up to ${difference}`);
    assert.deepEqual(await toasts(page), ["Kelo plays the first 3 seconds of it"]);
    // The recording's name on the tile and in the Sound select.
    assert.equal((await padNames(page))[0], "ten seconds");
    const sound = page.getByRole("combobox", { name: "Pad 1 Sound" });
    assert.deepEqual(
      await sound.locator("optgroup").evaluateAll((groups) => groups.map((group) => [group.label, group.children.length])),
      [["Recording", 1], ["Sound models", 18]],
    );
    assert.equal(await sound.locator("option:checked").textContent(), "🎙 ten seconds");
  }));

test("3.04 s gives 144000 frames and no word; 0.5 s at 48 kHz gives 23999 frames, sox's own, in 2 parts", () =>
  withPage(async (page) => {
    await clearCalls(page);
    await watchToasts(page);
    await loadFile(page, file("just over three.wav"));
    await waitForSent(page, "plugin padend");
    const three = await sentRecording(page);
    assert.equal(three.frames.length, 144000);
    assert.equal((await sentSequence(page)).filter((text) => text.startsWith("padpart")).length, 12);
    assert.equal((await padNames(page))[0], "just over three");
    // Pad 2, a short mono file at the pad's own rate: each frame is its sample.
    await page.getByRole("button", { name: "next pad" }).click();
    await clearCalls(page);
    await loadFile(page, file("half.flac"));
    await waitForSent(page, "plugin padend");
    const half = await sentRecording(page);
    assert.equal(half.pad, 2);
    assert.equal(half.name, "half");
    assert.equal(half.frames.length, 23999);
    assert.equal(half.frames.byteLength, 95996);
    assert.equal(half.characters, 127996);
    assert.deepEqual(
      (await sentSequence(page)).filter((text) => text.startsWith("pad")).slice(1),
      ["padpart 65536", "padpart 62460", "padend"],
    );
    const [samples] = soxChannels(file("half.flac"), 1);
    assert.equal(samples.length, 24000);
    assert.ok(maxDifference(half.frames, (i) => samples[i]) < 1e-6);
    assert.deepEqual(await toasts(page), []);
    assert.deepEqual((await padNames(page)).slice(0, 2), ["just over three", "half"]);
  }));

test("files that are not audio: a warning, one word each, nothing sent, the pad as it was", () =>
  withPage(
    async (page, errors) => {
      const before = await padNames(page);
      await watchToasts(page);
      for (const [name, count] of [["notes.wav", 1], ["empty.wav", 2]]) {
        await clearCalls(page);
        await loadFile(page, file(name));
        await page.waitForFunction((n) => window.__toasts.length === n, count);
        await page.waitForTimeout(400);
        assert.deepEqual(await toasts(page), Array(count).fill("This file could not be read as audio"), name);
        assert.deepEqual(await sentSequence(page), [], name);
        assert.deepEqual(await padNames(page), before, name);
        assert.equal(errors.filter((text) => text.startsWith(FILE_FAILED)).length, count, name);
      }
      assert.equal(await page.getByRole("combobox", { name: "Pad 1 Sound" }).inputValue(), "0");
    },
    { warnings: 2 },
  ));

test("the same file twice: two ids, and the second is sent again", () =>
  withPage(async (page) => {
    await clearCalls(page);
    await loadFile(page, file("half.flac"));
    await waitForSent(page, "plugin padend");
    const first = await sentRecording(page);
    await clearCalls(page);
    await loadFile(page, file("half.flac"));
    await waitForSent(page, "plugin padend");
    const second = await sentRecording(page);
    assert.notEqual(second.id, first.id);
    assert.deepEqual(second.frames, first.frames);
    // The values are already there: only the recording goes.
    assert.deepEqual((await sentSequence(page)).filter((text) => !text.startsWith("note")), [
      `padbegin 1|${second.id}|${base64("half")}`, "padpart 65536", "padpart 62460", "padend",
    ]);
  }));

test("choosing a model for a Sample pad sends the model, then clears the pad's recording", () =>
  withPage(async (page) => {
    await loadFile(page, file("half.flac"));
    // After the pad has sounded.
    await page.waitForFunction(() => window.__calls.some((call) => call.args[1] === "36 0.9"));
    await clearCalls(page);
    await page.getByRole("combobox", { name: "Pad 1 Sound" }).selectOption({ label: "Conga" });
    assert.deepEqual(await sentSequence(page), ["5=3", "padclear 1", "note 36 0.9"]);
    assert.equal((await padNames(page))[0], "Conga");
    assert.deepEqual(
      await page.getByRole("combobox", { name: "Pad 1 Sound" }).locator("optgroup").evaluateAll((groups) => groups.map((group) => group.label)),
      ["Sound models"],
    );
    // Nothing more to clear on the next change.
    await clearCalls(page);
    await page.getByRole("combobox", { name: "Pad 1 Sound" }).selectOption({ label: "Kick" });
    assert.deepEqual(await sentSequence(page), ["5=0", "note 36 0.9"]);
  }));

// The plug-in hands a stored recording to the page as it does after "hello".
async function deliver(page, n, id, name, parts) {
  await stateChanged(page, "windowPadHead", base64(`${n}|${id}|${base64(name)}`));
  for (const part of parts) await stateChanged(page, "windowPadPart", part);
  await stateChanged(page, "windowPadDone", base64(String(n)));
}

test("a delivered recording names its pad everywhere, is not sent back, and goes along with a pad copy", () =>
  withPage(async (page) => {
    const data = Buffer.from(Float32Array.of(0.25, -0.5, 1).buffer).toString("base64");
    await clearCalls(page);
    await deliver(page, 2, "pad-lzq1x2-a0b1c", "Wood 🪵", [data.slice(0, 7), data.slice(7)]);
    await parameterChanged(page, PAD_MODEL(2), 18);
    assert.deepEqual(await settledNames(page, 2, ["Wood 🪵"]), ["Wood 🪵"]);
    // Another change syncs the pads: the plug-in already has pad 2's.
    await page.getByRole("button", { name: "next pad" }).click();
    assert.equal(await page.getByRole("combobox", { name: "Pad 2 Sound" }).locator("option:checked").textContent(), "🎙 Wood 🪵");
    await page.getByRole("slider", { name: "Pad 2 Level" }).focus();
    await page.keyboard.press("ArrowUp");
    assert.deepEqual((await messages(page)).filter((text) => text.startsWith("plugin pad")), []);
    // Copying pad 2 onto pad 6 sends the cached data for pad 6.
    await page.getByRole("button", { name: "Copy" }).click();
    await page.locator(".pad-tile").nth(1).click();
    await page.locator(".pad-tile").nth(5).click();
    assert.equal((await padNames(page))[5], "Wood 🪵");
    assert.deepEqual((await messages(page)).filter((text) => text.startsWith("plugin pad")), [
      `plugin padbegin 6|pad-lzq1x2-a0b1c|${base64("Wood 🪵")}`, `plugin padpart ${data}`, "plugin padend",
    ]);
    // The Kit page: the mixer shows the recording as the selected pad does,
    // beside the models; the narrow page's pad buttons show its name.
    await page.getByRole("button", { name: "Copy" }).click();
    await showPage(page, "Kit");
    const kitSound = page.getByRole("combobox", { name: "Pad 2 Sound" });
    assert.equal(await kitSound.locator("option:checked").textContent(), "🎙 Wood 🪵");
    assert.equal(await kitSound.locator("option").count(), 19);
    await page.addStyleTag({ content: ".panel-overlay { width: 900px !important; }" });
    await page.locator(".pad-button").first().waitFor();
    assert.equal(await page.locator(".pad-button").nth(1).textContent(), "▶ Wood 🪵");
    assert.equal(await page.locator(".pad-button").nth(5).textContent(), "▶ Wood 🪵");
  }));

test("deliveries out of order: a done alone removes the pad's recording, a part without a head is ignored", () =>
  withPage(async (page) => {
    const data = Buffer.from(Float32Array.of(0.5).buffer).toString("base64");
    for (const n of [3, 5, 7]) await parameterChanged(page, PAD_MODEL(n), 18);
    await deliver(page, 3, "pad-a-00003", "Three", [data]);
    await deliver(page, 5, "pad-a-00005", "Five", [data]);
    assert.deepEqual(await settledNames(page, 3, ["Three", "Hi-hat", "Five"]), ["Three", "Hi-hat", "Five"]);
    await clearCalls(page);
    // A done for pad 3 without a head: pad 3 has no recording any more.
    await stateChanged(page, "windowPadDone", base64("3"));
    // A part without a head changes nothing; nor does a pad outside 1 to 8.
    await stateChanged(page, "windowPadPart", data);
    await stateChanged(page, "windowPadDone", base64("9"));
    // An unfinished recording for pad 7, then a done for pad 5: pad 5 loses
    // its recording and pad 7's is dropped.
    await stateChanged(page, "windowPadHead", base64(`7|pad-a-00007|${base64("Seven")}`));
    await stateChanged(page, "windowPadPart", data);
    await stateChanged(page, "windowPadDone", base64("5"));
    await stateChanged(page, "windowPadDone", base64("7"));
    const after = ["Sample", "Hi-hat", "Sample", "Rim", "Sample"];
    assert.deepEqual(await settledNames(page, 3, after), after);
    // None of it is sent back, now or on the next change.
    await page.getByRole("slider", { name: "Pad 1 Level" }).focus();
    await page.keyboard.press("ArrowUp");
    assert.deepEqual((await messages(page)).filter((text) => text.startsWith("plugin pad")), []);
  }));

test("loading Init while pads 2 and 5 hold recordings clears them after the values", () =>
  withPage(async (page) => {
    const data = Buffer.from(Float32Array.of(0.5).buffer).toString("base64");
    for (const n of [2, 5]) {
      await parameterChanged(page, PAD_MODEL(n), 18);
      await deliver(page, n, `pad-b-0000${n}`, `Pad ${n} take`, [data]);
    }
    // The deliveries' redraw closes any popover: let it pass first.
    assert.deepEqual(await settledNames(page, 5, ["Pad 5 take"]), ["Pad 5 take"]);
    await clearCalls(page);
    await page.getByTitle("pick a preset").click();
    await page.getByRole("dialog", { name: "presets" }).getByRole("button", { name: "Init", exact: true }).click();
    const sent = (await sentSequence(page)).filter((text) => !text.startsWith("note"));
    const values = sent.filter((text) => text.includes("="));
    // Both pads get Init's own sounds first.
    for (const n of [2, 5]) assert.ok(values.some((text) => text.startsWith(`${PAD_MODEL(n)}=`)), values.join(" "));
    assert.deepEqual(sent.slice(values.length), ["padclear 2", "padclear 5"]);
    assert.deepEqual((await padNames(page)).filter((name) => name.endsWith("take")), []);
  }));

test("speed: decoding and sending a 3 s sample (reported)", async (t) =>
  withPage(async (page) => {
    const figures = [];
    for (let run = 1; run <= 5; run++) {
      await clearCalls(page);
      const start = await loadFile(page, file("just over three.wav"));
      await waitForSent(page, "plugin padend");
      const ended = (await calls(page)).find((call) => call.args[0] === "plugin padend").time;
      figures.push(Math.round(ended - start));
      assert.equal(await sentCount(page, "plugin padend"), 1);
    }
    const median = [...figures].sort((a, b) => a - b)[2];
    t.diagnostic(`3 s sample, file handed to the picker to the last padend: median ${median} ms (${figures.join(", ")})`);
  }));
