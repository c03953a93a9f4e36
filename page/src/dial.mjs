// The geometry of a knob's dial: a 100-unit square, travel over 270 degrees
// from the lower left (135 degrees clockwise from the x axis, y downwards)
// through the top to the lower right.
const START_DEGREES = 135;
const SWEEP_DEGREES = 270;
export const TRACK_RADIUS = 38;
export const MOD_RADIUS = 46;
export const CAP_RADIUS = 27;
export const POINTER_RADIUS = 24;

const round = (number) => Math.round(number * 100) / 100;

export function pointAt(share, radius) {
  const angle = ((START_DEGREES + SWEEP_DEGREES * share) * Math.PI) / 180;
  return [round(50 + radius * Math.cos(angle)), round(50 + radius * Math.sin(angle))];
}

// An arc between two shares, or "" when it spans less than 0.002 of the travel.
export function arcPath(fromShare, toShare, radius) {
  const from = Math.min(fromShare, toShare);
  const to = Math.max(fromShare, toShare);
  if (to - from < 0.002) return "";
  const [x0, y0] = pointAt(from, radius);
  const [x1, y1] = pointAt(to, radius);
  const large = (to - from) * SWEEP_DEGREES > 180 ? 1 : 0;
  return `M${x0} ${y0}A${radius} ${radius} 0 ${large} 1 ${x1} ${y1}`;
}
