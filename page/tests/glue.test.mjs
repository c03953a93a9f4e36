import { afterEach, test } from "node:test";
import assert from "node:assert/strict";
import { glue } from "../src/glue.mjs";

const NAMES = ["editParameter", "setParameterValue", "setState", "postMessage"];
afterEach(() => {
  for (const name of NAMES) delete globalThis[name];
});

test("without the plug-in's functions every call is dropped quietly", () => {
  assert.doesNotThrow(() => {
    glue.editParameter(5, true);
    glue.setParameterValue(5, 0.5);
    glue.setState("note", "36 0.9");
    glue.postMessage("plugin hello");
  });
  globalThis.setState = "not a function";
  assert.doesNotThrow(() => glue.setState("note", "36 0.9"));
});

test("the plug-in's functions get each call with its arguments", () => {
  const calls = [];
  for (const name of NAMES) globalThis[name] = (...args) => calls.push([name, ...args]);
  glue.editParameter(8, true);
  glue.setParameterValue(8, 0.25);
  glue.editParameter(8, false);
  glue.setState("once", "0");
  glue.postMessage("plugin hello");
  assert.deepEqual(calls, [
    ["editParameter", 8, true],
    ["setParameterValue", 8, 0.25],
    ["editParameter", 8, false],
    ["setState", "once", "0"],
    ["postMessage", "plugin hello"],
  ]);
});

test("a browser's own postMessage is never called; a native one beside the glue is", () => {
  const seen = [];
  // A built-in function stands for the window's own postMessage.
  globalThis.postMessage = Array.prototype.push.bind(seen);
  glue.postMessage("plugin hello");
  assert.deepEqual(seen, []);
  globalThis.editParameter = () => {};
  glue.postMessage("plugin hello");
  assert.deepEqual(seen, ["plugin hello"]);
});
