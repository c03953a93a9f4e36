// The toast: one line of text shown at the bottom, faded out 3500 ms after
// the latest one.
const SHOWN_MS = 3500;

export function createToast(element) {
  let timer = 0;
  return function notify(text) {
    element.textContent = text;
    element.classList.add("shown");
    clearTimeout(timer);
    timer = setTimeout(() => element.classList.remove("shown"), SHOWN_MS);
  };
}
