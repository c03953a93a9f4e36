// The page's own engine instance, used only to compute rhythm patterns. The
// module is instantiated on first use; every caller shares that instance.
const SAMPLE_RATE = 48000;

// `loadBytes()` gives the module's bytes; `patchToValues` the 226 engine values.
export function createPatternGenerator(loadBytes, patchToValues) {
  let ready = null;

  function instance() {
    ready ??= WebAssembly.instantiate(loadBytes(), {})
      .then(({ instance: module }) => {
        module.exports.init(SAMPLE_RATE, 0);
        return module.exports;
      })
      // A module that cannot be instantiated leaves generation pending for good.
      .catch(() => new Promise(() => {}));
    return ready;
  }

  // The pattern of `bars` bars in `variation`: hits (step, slot, velocity),
  // steps per bar and beats per step. One call works in one piece once the
  // instance is ready, so calls never mix.
  async function generate(patch, bars = 1, variation = 0) {
    const engine = await instance();
    const values = patchToValues(patch);
    new Float32Array(engine.memory.buffer, engine.paramsPtr(), values.length).set(values);
    const count = engine.generatePattern(bars, variation);
    const data = new Float32Array(engine.memory.buffer, engine.patternPtr(), 1 + 3 * count);
    const hits = [];
    for (let m = 0; m < count; m++) {
      hits.push({ step: data[1 + 3 * m], slot: data[2 + 3 * m], velocity: data[3 + 3 * m] });
    }
    return { hits, steps: engine.steps(), stepBeats: engine.stepBeats() };
  }

  return { generate };
}
