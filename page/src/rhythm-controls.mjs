// The rhythm control row in the Groove section's head: the variation, a new
// take, the bars to write and to play once, and Write MIDI, which a click has
// the plug-in write and a drag carries out as a MIDI file.
import { bytesToBase64 } from "./base64.mjs";
import { HOST } from "./bridge.mjs";
import { h } from "./dom.mjs";
import { glue } from "./glue.mjs";
import { PATTERN_BARS } from "./host.mjs";
import { patternMidiFile } from "./midi-file.mjs";
import { play, sendOnce, stop } from "./rhythm-play.mjs";

const LETTERS = ["A", "B", "C", "D", "E", "F", "G", "H"];
const RESTART_MS = 90;
const DRAG_PX = 6;
const SEEDS = 1000;
// Characters file systems refuse or hosts mangle.
const UNSAFE_NAME = /[\\/:*?"<>|&]/g;

const barsText = (bars) => `${bars} ${bars === 1 ? "bar" : "bars"}`;

// The current groove's label, "Rhythm" for a value no groove has.
function grooveName(ctx) {
  const groove = Number(ctx.value("groove"));
  const entry = ctx.definition.param("groove").options.find(([value]) => Math.abs(value - groove) < 0.0001);
  return entry ? entry[1] : "Rhythm";
}

function dragFileName(groove, variation, bars) {
  return `Kelo ${groove} v${variation + 1} ${barsText(bars)}`.replace(UNSAFE_NAME, "-");
}

export function rhythmControls(ctx) {
  const { host } = ctx;
  const { rhythm } = host;
  const variation = () => Math.round(host.hostParam(HOST.variation));

  const variationSelect = h("select.variation-select", {
    title: "variation: each one is another take of the same groove (▶ Play plays this one)",
    attrs: { "aria-label": "Variation" },
  });
  LETTERS.forEach((letter, value) => variationSelect.append(new Option(`Variation ${letter}`, String(value))));
  variationSelect.value = String(variation());
  variationSelect.addEventListener("change", () => {
    host.sendHost(HOST.variation, Number(variationSelect.value));
    if (!rhythm.playing) return;
    // The new take sounds from a new start.
    stop(ctx);
    setTimeout(() => {
      if (!rhythm.playing) play(ctx);
    }, RESTART_MS);
  });

  const newTake = h(
    "button.new-take",
    {
      type: "button",
      title: "another take of the variation (new seed): same groove, other details",
      onclick: () => ctx.set("seed", Math.floor(Math.random() * SEEDS), true),
    },
    "🎲 New take",
  );

  const barsSelect = h("select.bars-select", {
    title:
      "how many bars to write, and how long ▶ Play plays with Loop off (with Evolve, take a whole phrase or more)",
    attrs: { "aria-label": "Bars" },
  });
  for (const bars of PATTERN_BARS) barsSelect.append(new Option(barsText(bars), String(bars)));
  barsSelect.value = String(rhythm.bars);
  barsSelect.addEventListener("change", () => {
    rhythm.bars = Number(barsSelect.value);
    if (!rhythm.loop) sendOnce(rhythm);
  });

  // Other tracks to write to: there are none.
  const target = h("select.rhythm-target", { hidden: true, attrs: { "aria-label": "Track" } });

  return h("div.rhythm-controls", {}, variationSelect, newTake, barsSelect, target, writeMidi(ctx, variation));
}

function writeMidi(ctx, variation) {
  const { rhythm } = ctx.host;
  let press = null;
  // The click that ends a drag is not a click on the button.
  let dragged = false;

  const button = h(
    "button.write-midi",
    {
      type: "button",
      title:
        "Drag into a clip slot or onto a MIDI track: a clip with this rhythm and length. A click saves the MIDI file to Documents/Kelo Patterns.",
    },
    "⠿ Write MIDI",
  );

  button.addEventListener("pointerdown", (event) => {
    dragged = false;
    if (event.button !== 0) return;
    const bars = rhythm.bars;
    const take = variation();
    press = { x: event.clientX, y: event.clientY, bars, take, pattern: ctx.patterns.generate(ctx.patch, bars, take) };
    try {
      button.setPointerCapture(event.pointerId);
    } catch {
      // A pointer the browser no longer tracks: its moves still reach the button.
    }
  });

  button.addEventListener("pointermove", (event) => {
    if (!press || dragged) return;
    if (Math.hypot(event.clientX - press.x, event.clientY - press.y) < DRAG_PX) return;
    dragged = true;
    const { bars, take, pattern } = press;
    const groove = grooveName(ctx);
    const name = dragFileName(groove, take, bars);
    // Sent when the pattern is ready, even if the pointer is up by then.
    pattern.then((ready) => {
      const bytes = patternMidiFile(ready, bars, `Kelo ${groove}`);
      glue.postMessage(`plugin dragmidi ${name}.mid|${bytesToBase64(bytes)}`);
    });
  });

  const forget = () => {
    press = null;
  };
  button.addEventListener("pointerup", forget);
  button.addEventListener("pointercancel", forget);

  button.addEventListener("click", () => {
    if (dragged) {
      dragged = false;
      return;
    }
    ctx.host.writeRhythm(ctx.track, null, rhythm.bars, null, null, variation());
  });

  return button;
}
