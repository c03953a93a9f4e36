// A throttled action: the first request runs it `delayMs` later and requests
// arriving in the meantime join that run. A steady stream of requests thus
// runs it about every `delayMs`: never more often, and never postponed for as
// long as the stream lasts.
// `clock` supplies the timer functions (setTimeout, clearTimeout).
export function createThrottle(action, delayMs, clock) {
  let timer = null;

  function request() {
    if (timer !== null) return;
    timer = clock.setTimeout(() => {
      timer = null;
      action();
    }, delayMs);
  }

  // A run that happened another way makes the pending one needless.
  function cancel() {
    if (timer === null) return;
    clock.clearTimeout(timer);
    timer = null;
  }

  return { request, cancel };
}
