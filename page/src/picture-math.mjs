// The curves behind the LFO display and the effect pictures. Pure, so node's
// test runner covers them.

// The fraction of a number, keeping its sign (-0.3 for -2.3).
const signedFraction = (number) => number - Math.trunc(number);
const fraction = (number) => number - Math.floor(number);
const noise = (k) => signedFraction(Math.sin(k * 12.9898 + 4.1) * 43758.5453);

// The LFO's wave at phase x (cycles), -1 to 1.
export function lfoWave(wave, x) {
  const t = fraction(x);
  switch (wave) {
    case 0:
      return Math.sin(2 * Math.PI * t);
    case 1:
      return t < 0.5 ? 4 * t - 1 : 3 - 4 * t;
    case 2:
      return 1 - 2 * t;
    case 3:
      return t < 0.5 ? 1 : -1;
    case 4:
      return noise(Math.floor(4 * x));
    case 5: {
      const k = Math.floor(4 * x);
      const f = 4 * x - k;
      const s = f * f * (3 - 2 * f);
      return noise(k) + (noise(k + 1) - noise(k)) * s;
    }
    case 6:
      return 2 * t - 1;
    default:
      return 0;
  }
}

// The distortion's transfer at gain 1 + drive × 11.
export function driveCurve(mode, drive, x) {
  const g = 1 + drive * 11;
  switch (mode) {
    case 0:
      return Math.tanh(g * x);
    case 1:
      return Math.min(1, Math.max(-1, x * g));
    case 2: {
      const b = (0.25 * (g - 1)) / g;
      return Math.tanh(g * x + b) - Math.tanh(b);
    }
    case 3:
      return Math.sin(Math.asin(Math.min(1, Math.max(-1, x))) * g);
    case 4: {
      const q = Math.max(2, Math.round(Math.pow(2, 8 - (g - 1) / 2)));
      return Math.round(x * q) / q;
    }
    default:
      return x;
  }
}

// The two shelves' gain in dB at frequency f.
export function eqGain(low, high, f) {
  const lowShare = 1 / (1 + (f / 200) ** 2);
  const highRatio = (f / 5000) ** 2;
  return low * lowShare + high * (highRatio / (1 + highRatio));
}

// One reverb picture line: its share of the drawable height at position v
// (0 to 1) and pixel offset x.
export function reverbLine(size, damping, level, v, x) {
  const d = 0.12 + size * 0.85;
  const p = 1 - damping * 0.7;
  const n = fraction(Math.sin(x * 12.9898) * 43758.5453);
  return Math.exp((-3 * v) / d) * (0.25 + 0.75 * level) * (1 - p + p * n);
}

export const GAUGE_SEGMENTS = 18;
export const litSegments = (volume) => Math.max(0, Math.min(GAUGE_SEGMENTS, Math.round(volume * GAUGE_SEGMENTS)));
