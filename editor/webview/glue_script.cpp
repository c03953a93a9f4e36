/*
 * Holds two scripts for the page: one turns function calls into texts for the plug-in, the other
 * copies console output and uncaught errors to a second handler. Each looks up its handler once as
 * it starts and keeps its helpers out of the page's global names.
 */
#include "glue_script.hpp"

namespace kelo {

// Each call posts one text; the plug-in reads the framework's texts ("editparam", "setparam",
// "setstate", "reqstatefile", "sendnote") and the page's own "plugin ..." texts alike.
const char* const kGlueScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.kelo;
  const post = (text) => handler.postMessage(String(text));
  window.postMessage = (text) => post(text);
  window.editParameter = (index, started) => post(`editparam ${index} ${started ? 1 : 0}`);
  window.setParameterValue = (index, value) => post(`setparam ${index} ${value}`);
  window.setState = (key, value) => post(`setstate ${key} ${value}`);
  window.requestStateFile = (key) => post(`reqstatefile ${key}`);
  window.sendNote = (channel, note, velocity) => post(`sendnote ${channel} ${note} ${velocity}`);
})();
)JS";

// console.log(1, "a") posts "log 1 a" and then calls the bound original, so the normal console
// still gets it. Uncaught errors and rejections do not pass through these methods, hence the two
// listeners.
const char* const kConsoleScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.keloconsole;
  const post = (level, args) => handler.postMessage(`${level} ${args.map(String).join(" ")}`);
  for (const level of ["log", "info", "warn", "error", "debug"]) {
    const original = console[level].bind(console);
    console[level] = (...args) => {
      post(level, args);
      original(...args);
    };
  }
  window.addEventListener("error", (e) => post("uncaught", [e.message, `${e.filename}:${e.lineno}`]));
  window.addEventListener("unhandledrejection", (e) => post("unhandled", [e.reason]));
})();
)JS";

}  // namespace kelo
