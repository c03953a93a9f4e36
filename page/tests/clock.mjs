// A clock the tests advance by hand: now() and timers that fire in order.
export function manualClock() {
  let now = 0;
  let nextId = 0;
  const timers = new Map();
  return {
    now: () => now,
    setTimeout(fn, ms) {
      timers.set(++nextId, { at: now + ms, fn });
      return nextId;
    },
    clearTimeout(id) {
      timers.delete(id);
    },
    advance(ms) {
      const end = now + ms;
      for (;;) {
        const due = [...timers].filter(([, timer]) => timer.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        timers.delete(due[0]);
        now = due[1].at;
        due[1].fn();
      }
      now = end;
    },
  };
}

// The plug-in's glue functions as a recorder of calls with their times.
export function recordingGlue(clock) {
  const calls = [];
  const record = (name) => (...args) => calls.push({ name, args, time: clock.now() });
  return {
    calls,
    editParameter: record("editParameter"),
    setParameterValue: record("setParameterValue"),
    setState: record("setState"),
    postMessage: record("postMessage"),
  };
}
