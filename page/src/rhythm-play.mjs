// The header's Play rhythm button with Loop, and playing and stopping the
// rhythm by its key (120 plus the variation). The rhythm's notes go to the
// plug-in directly: the host object's playNote drops rhythm keys while the
// rhythm plays, which would cut this very rhythm.
import { RHYTHM_KEY } from "../../app/synths/kelo/params.mjs";
import { HOST } from "./bridge.mjs";
import { h } from "./dom.mjs";
import { glue } from "./glue.mjs";

const TAP_MS = 40;
const LATCH = 1;
const PLAY_TEXT = "▶ Play rhythm";
const STOP_TEXT = "■ Stop rhythm";

const sendNote = (note, velocity) => glue.setState("note", `${note} ${velocity}`);
const latched = (ctx) => Number(ctx.value("playMode")) === LATCH;

// Press and release: a latched key toggles the rhythm.
function tapNote(note) {
  sendNote(note, 0.9);
  setTimeout(() => sendNote(note, 0), TAP_MS);
}

// "0" loops; otherwise the rhythm stops by itself after the play-once bars.
export function sendOnce(rhythm) {
  glue.setState("once", String(rhythm.loop ? 0 : rhythm.bars));
}

export function play(ctx) {
  const { rhythm } = ctx.host;
  rhythm.lastToggle = performance.now();
  sendOnce(rhythm);
  rhythm.note = RHYTHM_KEY + Math.round(ctx.host.hostParam(HOST.variation));
  rhythm.playing = true;
  if (latched(ctx)) tapNote(rhythm.note);
  else sendNote(rhythm.note, 0.9);
  rhythm.changed();
}

export function stop(ctx) {
  const { rhythm } = ctx.host;
  if (!rhythm.playing) return;
  rhythm.lastToggle = performance.now();
  if (latched(ctx)) tapNote(rhythm.note);
  else sendNote(rhythm.note, 0);
  rhythm.playing = false;
  rhythm.note = null;
  rhythm.changed();
}

// Every Play button and Loop box on the page shows the one state.
function show(rhythm) {
  for (const button of document.querySelectorAll(".play-rhythm")) {
    button.textContent = rhythm.playing ? STOP_TEXT : PLAY_TEXT;
    button.classList.toggle("lit", rhythm.playing);
    button.setAttribute("aria-pressed", String(rhythm.playing));
  }
  for (const box of document.querySelectorAll(".rhythm-loop input")) box.checked = rhythm.loop;
}

const watched = new WeakSet();

export function rhythmPlay(ctx) {
  const { rhythm } = ctx.host;
  if (!watched.has(rhythm)) {
    watched.add(rhythm);
    rhythm.onChange(() => show(rhythm));
  }
  const button = h(
    `button.play-rhythm${rhythm.playing ? ".lit" : ""}`,
    {
      type: "button",
      title: "play or stop the rhythm; it keeps going when you change the page",
      attrs: { "aria-pressed": String(rhythm.playing) },
      onclick: () => (rhythm.playing ? stop(ctx) : play(ctx)),
    },
    rhythm.playing ? STOP_TEXT : PLAY_TEXT,
  );
  const loop = h("input", {
    type: "checkbox",
    checked: rhythm.loop,
    onchange: (event) => {
      rhythm.loop = event.target.checked;
      sendOnce(rhythm);
      rhythm.changed();
    },
  });
  return h(
    "div.rhythm-play",
    {},
    button,
    h(
      "label.rhythm-loop",
      {
        title:
          "on: the rhythm repeats until you press Stop. off: it plays the number of bars set in the Groove section, then stops.",
      },
      loop,
      "Loop",
    ),
  );
}
