// Calls into the plug-in. The web view defines these functions on `window`;
// a call is made only when the name is a function at that moment, so the page
// runs unchanged in a plain browser, where nothing is sent.
//
//   editParameter(index, started)   begins (true) or ends (false) an edit gesture
//   setParameterValue(index, value) a host parameter value as a user edit
//   setState(key, value)            a state value ("note", "once")
//   postMessage(text)               the page's own "plugin ..." messages
function installed(name) {
  const fn = globalThis[name];
  if (typeof fn !== "function") return undefined;
  // Every browser window has a built-in postMessage of its own. The plug-in's
  // replacement is a script function, or, whatever it is, comes together
  // with the other glue functions.
  if (
    name === "postMessage" &&
    /\[native code\]/.test(Function.prototype.toString.call(fn)) &&
    typeof globalThis.editParameter !== "function"
  ) {
    return undefined;
  }
  return fn;
}

function call(name, ...args) {
  const fn = installed(name);
  if (fn) fn.apply(globalThis, args);
}

export const glue = {
  editParameter: (index, started) => call("editParameter", index, started),
  setParameterValue: (index, value) => call("setParameterValue", index, value),
  setState: (key, value) => call("setState", key, value),
  postMessage: (text) => call("postMessage", text),
};
