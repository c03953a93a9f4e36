// Sending host parameter values inside edit gestures, and the echo guard.
// A drag gives one begin, its values, and one end 350 ms after the last value;
// a host report for an index the page sent to less than 0.7 s ago is the echo
// of the page's own edit and is ignored.
export const GESTURE_END_MS = 350;
export const ECHO_GUARD_MS = 700;

// `clock` supplies now() in milliseconds and the timer functions.
export function createParameterSender(glue, clock) {
  const lastSent = new Map();
  const openGestures = new Map();

  function send(index, value) {
    lastSent.set(index, clock.now());
    if (openGestures.has(index)) clock.clearTimeout(openGestures.get(index));
    else glue.editParameter(index, true);
    glue.setParameterValue(index, value);
    const timer = clock.setTimeout(() => {
      openGestures.delete(index);
      glue.editParameter(index, false);
    }, GESTURE_END_MS);
    openGestures.set(index, timer);
  }

  function isEcho(index) {
    return lastSent.has(index) && clock.now() - lastSent.get(index) < ECHO_GUARD_MS;
  }

  return { send, isEcho };
}

export const realClock = {
  now: () => performance.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (timer) => clearTimeout(timer),
};
