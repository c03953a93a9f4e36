import { test } from "node:test";
import assert from "node:assert/strict";
import { patchToValues } from "../patch.mjs";
import { PARAMS, PARAM_INDEX } from "../../app/synths/kelo/params.mjs";

test("an empty patch gives every default in engine order", () => {
  assert.deepEqual(patchToValues({}), PARAMS.map((param) => param.default));
  assert.equal(patchToValues({}).length, 226);
});

test("values convert as the engine needs them", () => {
  const cases = [
    [{ k3Decay: 1.5 }, "k3Decay", 1.5],
    [{ k3Decay: "0.25" }, "k3Decay", 0.25],
    [{ k3Decay: "soft" }, "k3Decay", 0],
    [{ k3Decay: null }, "k3Decay", 0],
    [{ playMode: true }, "playMode", 1],
    [{ playMode: false }, "playMode", 0],
    [{ rate: 9 }, "rate", 9],
    [{ m1Dst: "k1Tune" }, "m1Dst", 2],
    [{ m1Dst: "volume" }, "m1Dst", 226],
    [{ m1Dst: "" }, "m1Dst", 0],
    [{ m1Dst: "noSuchKey" }, "m1Dst", 0],
    [{ m1Dst: "constructor" }, "m1Dst", 0],
    [{ m1Dst: 5 }, "m1Dst", 0],
  ];
  for (const [patch, key, expected] of cases) {
    assert.equal(patchToValues(patch)[PARAM_INDEX[key]], expected, JSON.stringify(patch));
  }
});
