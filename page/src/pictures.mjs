// The canvas pictures: the LFO display and the effect pictures. Each is drawn
// at the screen's pixel ratio and redrawn on every value change.
import { h } from "./dom.mjs";
import { driveCurve, eqGain, GAUGE_SEGMENTS, lfoWave, litSegments, reverbLine } from "./picture-math.mjs";
import { COLORS } from "./theme.mjs";

// A canvas of fixed CSS height and the section's width; `draw(g, width,
// height, value)` paints it in CSS pixels.
function picture(ctx, className, height, draw, fixedWidth) {
  const canvas = h(`canvas.picture.${className}`, { style: { height: `${height}px` } });
  if (fixedWidth) canvas.style.width = `${fixedWidth}px`;
  let width = fixedWidth ?? 0;
  let signature = "";
  const paint = () => {
    if (!canvas.isConnected || !width) return;
    const ratio = (window.devicePixelRatio || 1) * ctx.zoom();
    const pixelsWide = Math.round(width * ratio);
    const pixelsHigh = Math.round(height * ratio);
    if (canvas.width !== pixelsWide || canvas.height !== pixelsHigh) {
      canvas.width = pixelsWide;
      canvas.height = pixelsHigh;
      signature = "";
    }
    const g = canvas.getContext("2d");
    const next = draw.signature?.(ctx.value) ?? "";
    if (next && next === signature) return;
    signature = next;
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, width, height);
    g.fillStyle = COLORS.picture;
    g.fillRect(0, 0, width, height);
    draw(g, width, height, ctx.value);
  };
  ctx.onRefresh(paint);
  // The width is known once the canvas is laid out; reading it earlier would
  // force a layout in the middle of a redraw.
  if (!fixedWidth) {
    const observer = new ResizeObserver(([entry]) => {
      width = entry.contentRect.width;
      paint();
    });
    observer.observe(canvas);
  }
  return canvas;
}

function gridLines(g, width, height, columns, rows) {
  g.strokeStyle = COLORS.grid;
  g.lineWidth = 1;
  g.beginPath();
  for (let i = 1; i <= columns; i++) {
    const x = Math.round((width * i) / (columns + 1)) + 0.5;
    g.moveTo(x, 0);
    g.lineTo(x, height);
  }
  for (let i = 1; i <= rows; i++) {
    const y = Math.round((height * i) / (rows + 1)) + 0.5;
    g.moveTo(0, y);
    g.lineTo(width, y);
  }
  g.stroke();
}

// A curve filled down (or up) to the line `base` and stroked in the accent.
function filledCurve(g, points, base) {
  g.beginPath();
  g.moveTo(points[0][0], base);
  for (const [x, y] of points) g.lineTo(x, y);
  g.lineTo(points[points.length - 1][0], base);
  g.closePath();
  g.fillStyle = COLORS.fill;
  g.fill();
  g.beginPath();
  points.forEach(([x, y], i) => (i ? g.lineTo(x, y) : g.moveTo(x, y)));
  g.strokeStyle = COLORS.accent;
  g.lineWidth = 2;
  g.lineJoin = "round";
  g.stroke();
}

export function lfoDisplay(ctx, { lfo }) {
  const draw = (g, width, height, value) => {
    const centre = height / 2;
    g.strokeStyle = COLORS.grid;
    g.lineWidth = 1;
    g.beginPath();
    g.moveTo(0, Math.round(centre) + 0.5);
    g.lineTo(width, Math.round(centre) + 0.5);
    g.stroke();
    const wave = Number(value(`l${lfo}Wave`));
    const points = [];
    for (let i = 0; i <= 200; i++) {
      const x = 6 + ((width - 12) * i) / 200;
      points.push([x, centre - lfoWave(wave, (2 * i) / 200) * (centre - 6)]);
    }
    g.beginPath();
    points.forEach(([x, y], i) => (i ? g.lineTo(x, y) : g.moveTo(x, y)));
    g.strokeStyle = COLORS.accent;
    g.lineWidth = 2;
    g.stroke();
  };
  draw.signature = (value) => String(value(`l${lfo}Wave`));
  return picture(ctx, "lfo-display", 64, draw);
}

export function drivePicture(ctx) {
  const draw = (g, width, height, value) => {
    gridLines(g, width, height, 3, 2);
    const mode = Number(value("drMode"));
    const drive = Number(value("drDrive"));
    const centre = height / 2;
    const points = [];
    for (let i = 0; i <= 160; i++) {
      const input = -1 + (2 * i) / 160;
      points.push([8 + ((width - 16) * i) / 160, centre - driveCurve(mode, drive, input) * (centre - 8)]);
    }
    filledCurve(g, points, centre);
  };
  draw.signature = (value) => `${value("drMode")} ${value("drDrive")}`;
  return picture(ctx, "drive-picture", 170, draw);
}

const EQ_MARKS = [
  [20, "20 Hz"],
  [100, "100"],
  [1000, "1 kHz"],
  [10000, "10 k"],
];

export function eqPicture(ctx) {
  const draw = (g, width, height, value) => {
    const xOf = (f) => 6 + (Math.log10(f / 20) / 3) * (width - 12);
    const centre = height / 2;
    const yOf = (dB) => centre - (dB / 15) * (centre - 6);
    g.strokeStyle = COLORS.grid;
    g.lineWidth = 1;
    g.beginPath();
    for (const [f] of EQ_MARKS.slice(1)) {
      const x = Math.round(xOf(f)) + 0.5;
      g.moveTo(x, 0);
      g.lineTo(x, height);
    }
    g.moveTo(0, Math.round(centre) + 0.5);
    g.lineTo(width, Math.round(centre) + 0.5);
    g.stroke();
    g.fillStyle = COLORS.muted;
    g.font = "9px system-ui, sans-serif";
    g.textBaseline = "bottom";
    for (const [f, text] of EQ_MARKS) g.fillText(text, xOf(f) + 2, height - 2);
    const low = Number(value("eqLow"));
    const high = Number(value("eqHigh"));
    const points = [];
    for (let i = 0; i <= 160; i++) {
      const f = 20 * Math.pow(1000, i / 160);
      points.push([xOf(f), yOf(eqGain(low, high, f))]);
    }
    filledCurve(g, points, centre);
  };
  draw.signature = (value) => `${value("eqLow")} ${value("eqHigh")}`;
  return picture(ctx, "eq-picture", 150, draw);
}

export function reverbPicture(ctx) {
  const draw = (g, width, height, value) => {
    gridLines(g, width, height, 3, 2);
    const size = Number(value("rvSize"));
    const damping = Number(value("rvDamp"));
    const level = Number(value("rvLevel"));
    g.fillStyle = COLORS.accent;
    const span = width - 12;
    for (let x = 0; x <= span; x += 2) {
      const rise = reverbLine(size, damping, level, x / span, x) * (height - 12);
      g.fillRect(6 + x, height - 6 - rise, 1, rise);
    }
  };
  draw.signature = (value) => `${value("rvSize")} ${value("rvDamp")} ${value("rvLevel")}`;
  return picture(ctx, "reverb-picture", 150, draw);
}

export function volumeGauge(ctx) {
  const draw = (g, width, height, value) => {
    const lit = litSegments(Number(value("volume")));
    const segmentWidth = Math.min(34, width - 8);
    const left = (width - segmentWidth) / 2;
    const pitch = (height - 8) / GAUGE_SEGMENTS;
    for (let i = 0; i < GAUGE_SEGMENTS; i++) {
      const top = height - 4 - (i + 1) * pitch;
      g.fillStyle = i < lit ? (i >= GAUGE_SEGMENTS - 3 ? COLORS.hot : COLORS.accent) : COLORS.grid;
      g.fillRect(left, top + 1, segmentWidth, pitch - 2);
    }
  };
  draw.signature = (value) => String(litSegments(Number(value("volume"))));
  return picture(ctx, "volume-gauge", 200, draw, 60);
}
