// Loading and stepping presets, the preset list popover (filled in by the
// preset browser).
export function createPresets() {
  return { step() {}, openList() {} };
}
