// Value travel of a control (share 0 to 1 along the knob) and the value text
// under a knob. Pure functions of a descriptor and a value.

const clamp01 = (share) => Math.min(1, Math.max(0, share));

function logFloor(param) {
  return param.min > 0 ? param.min : param.logMin ?? 0.001;
}

export function valueToShare(param, value) {
  if (param.log) {
    const floor = logFloor(param);
    if (!(value > floor)) return 0;
    return clamp01(Math.log(value / floor) / Math.log(param.max / floor));
  }
  if (!(param.max > param.min)) return 0;
  return clamp01((value - param.min) / (param.max - param.min));
}

export function shareToValue(param, share) {
  const s = clamp01(share);
  if (param.log) {
    if (s <= 0 && param.min <= 0) return 0;
    const floor = logFloor(param);
    return floor * Math.pow(param.max / floor, s);
  }
  return param.min + s * (param.max - param.min);
}

// Rounds to a multiple of the descriptor's step (no step: unchanged).
export function snapToStep(param, value) {
  if (!param.step) return value;
  const snapped = Math.round(value / param.step) * param.step;
  // Keep 0.5 steps free of binary noise such as 1.5000000000000002.
  return Number(snapped.toFixed(6));
}

export function clampToRange(param, value) {
  return Math.min(param.max, Math.max(param.min, value));
}

// The share the value arc starts from: the middle of a range spanning zero.
export function zeroShare(param) {
  return param.min < 0 && param.max > 0 ? valueToShare(param, 0) : 0;
}

const signed = (param, text, value) => (param.min < 0 && value > 0 ? `+${text}` : text);

export function formatValue(param, value) {
  const unit = param.unit ?? "";
  if (unit === "%") return `${Math.round(value * 100)}%`;
  if (unit === "°") return `${Math.round(value * 360)}°`;
  if (unit === "Hz") {
    if (value >= 1000) return `${(value / 1000).toFixed(value >= 10000 ? 0 : 1)}k`;
    return value < 10 ? value.toFixed(2) : String(Math.round(value));
  }
  if (unit === "s") {
    return value < 1 ? `${Math.round(value * 1000)} ms` : `${value.toFixed(2)} s`;
  }
  if (unit === "bars") {
    let text;
    if (value < 1) text = value.toFixed(2);
    else if (value < 10) text = value.toFixed(1).replace(/\.0$/, "");
    else text = String(Math.round(value));
    return `${text} ${value === 1 ? "bar" : "bars"}`;
  }
  if (unit === "ms") return `${value < 10 ? value.toFixed(1) : Math.round(value)} ms`;
  if (unit === "dB") return `${value > 0 ? "+" : ""}${value.toFixed(1)}`;
  if (param.key.endsWith("Pan")) {
    const size = Math.abs(value);
    if (size < 0.02) return "C";
    return `${value < 0 ? "L" : "R"}${Math.round(size * 100)}`;
  }
  if (param.step >= 1) {
    const text = signed(param, String(Math.round(value)), value);
    return unit ? `${text} ${unit}` : text;
  }
  return signed(param, value.toFixed(2), value);
}

// The value popover's number field shows "%" and "°" values scaled up.
export function fieldScale(param) {
  if (param.unit === "%") return 100;
  if (param.unit === "°") return 360;
  return 1;
}

export function toField(param, value) {
  return Math.round(value * fieldScale(param) * 10000) / 10000;
}

// A typed number back to the value: scaled down and clamped to the range.
export function fromField(param, number) {
  return clampToRange(param, number / fieldScale(param));
}
