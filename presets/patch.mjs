// The patch: the page's form of the 226 engine values, a map from parameter key
// to value (engine units; option parameters hold the option's value, targets a
// parameter key or ""). Missing keys mean the default.
import { PARAMS, PARAM_INDEX } from "../app/synths/kelo/params.mjs";

// Brings a stored patch up to this editor's form; this editor needs no change.
export function migrate(patch) {
  return patch;
}

// One engine value per parameter, in engine order.
export function patchToValues(patch) {
  const current = migrate(patch ?? {});
  return PARAMS.map((param) => {
    if (!Object.hasOwn(current, param.key)) return param.default;
    const value = current[param.key];
    if (param.target) {
      return typeof value === "string" && Object.hasOwn(PARAM_INDEX, value)
        ? PARAM_INDEX[value] + 1
        : 0;
    }
    if (typeof value === "boolean") return value ? 1 : 0;
    const number = Number(value);
    return Number.isNaN(number) ? 0 : number;
  });
}
