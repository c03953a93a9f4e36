// Host values of engine parameters. Plain numbers travel as they are; option
// parameters as their position in the option list; modulation targets as the
// position in the list "none" followed by every target in parameter order.
const SAME_OPTION = 0.0001;

function optionPosition(options, value) {
  const position = options.findIndex(([option]) => Math.abs(option - value) < SAME_OPTION);
  return position < 0 ? 0 : position;
}

// The host value of descriptor `param` for its engine value (patchToValues).
export function engineToHost(definition, param, engineValue) {
  if (param.options) return optionPosition(param.options, engineValue);
  if (param.target) {
    const target = definition.params[engineValue - 1];
    const position = target ? definition.targets.indexOf(target) : -1;
    return position < 0 ? 0 : position + 1;
  }
  return engineValue;
}

export function hostValues(definition, patch) {
  return definition
    .patchToValues(patch)
    .map((value, t) => engineToHost(definition, definition.params[t], value));
}

// A host value held to what descriptor `param` can take: its range for a
// plain number, a whole position in its list for an option or a target. A
// value that is not finite is no value (null).
export function clampHostValue(definition, param, hostValue) {
  if (!Number.isFinite(hostValue)) return null;
  const count = param.options ? param.options.length : param.target ? definition.targets.length + 1 : 0;
  if (count) return Math.min(count - 1, Math.max(0, Math.round(hostValue)));
  return Math.min(param.max, Math.max(param.min, hostValue));
}

// A host value back to the patch's form.
export function hostToPatch(definition, param, hostValue) {
  const pick = (count) => Math.min(count - 1, Math.max(0, Math.round(hostValue)));
  if (param.options) return param.options[pick(param.options.length)][0];
  if (param.target) {
    const position = pick(definition.targets.length + 1);
    return position === 0 ? "" : definition.targets[position - 1].key;
  }
  return hostValue;
}
