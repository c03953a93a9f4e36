// Pad recordings: the sample cache, synchronising with the plug-in and the
// plug-in's deliveries (filled in by sample loading).
export function createSamples() {
  return {
    // Registered as state handlers in the boot.
    handlers: {},
    sync() {},
    pick() {},
  };
}
