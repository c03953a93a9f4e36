// The Load sample button of the selected pad editor: a sound of the user's
// own on the pad.
import { h } from "./dom.mjs";
import { SAMPLE_MODEL } from "./pads.mjs";

const PLAY_AFTER_MS = 300;

// Where a recording can come from. With a single entry the button acts at once.
const SOURCES = [{ label: "📁 From this device…", pick: (ctx, done) => ctx.host.pickSample(done) }];

// "📁 From this device…" reads "From this device" in the button's title.
const plainLabel = (label) => label.replace(/^\P{L}+/u, "").replace(/…$/, "");

// The recording goes on pad n with a sound made for it, the values and the
// sample go to the plug-in, and the pad is heard once it has arrived.
export function putRecording(ctx, n, entry) {
  (ctx.patch.padSamples ??= {})[n] = { id: entry.id, name: entry.name };
  Object.assign(ctx.patch, { [`k${n}Model`]: SAMPLE_MODEL, [`k${n}Decay`]: 4, [`k${n}Tone`]: 1, [`k${n}Bend`]: 0 });
  ctx.changed(true);
  setTimeout(() => ctx.playPad(n), PLAY_AFTER_MS);
}

export function loadSample(ctx, { pad }) {
  const [source] = SOURCES;
  return h(
    "button.load-sample",
    {
      type: "button",
      title: `put a sound of your own on this pad: ${SOURCES.map((item) => plainLabel(item.label)).join(", ")}`,
      disabled: SOURCES.length === 0,
      onclick: () => source.pick(ctx, (entry) => putRecording(ctx, pad, entry)),
    },
    "Load sample",
  );
}
