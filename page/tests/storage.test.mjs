import { test } from "node:test";
import assert from "node:assert/strict";
import { base64ToText, bytesToBase64, textToBase64 } from "../src/base64.mjs";
import { createStorage, installStorage } from "../src/storage.mjs";

function setUp() {
  const sent = [];
  const { storage, deliver } = createStorage((text) => sent.push(text));
  return { sent, storage, deliver };
}
const delivery = (lines) => textToBase64(lines.join("\n"));

test("writes and removals go to the plug-in as store messages with Base64 UTF-8 values", () => {
  const { sent, storage } = setUp();
  storage.setItem("keloWindowScale", 0.75);
  storage.setItem("name", "Baião ✓");
  storage.removeItem("name");
  assert.deepEqual(sent, [
    "plugin store keloWindowScale|MC43NQ==",
    `plugin store name|${Buffer.from("Baião ✓").toString("base64")}`,
    "plugin store name|",
  ]);
  assert.equal(storage.getItem("keloWindowScale"), "0.75");
  assert.equal(storage.getItem("name"), null);
  storage.clear();
  assert.equal(storage.getItem("keloWindowScale"), null);
  assert.equal(sent.length, 3, "clear sends nothing");
});

test("a windowStorage delivery adds its entries without sending them back", () => {
  const { sent, storage, deliver } = setUp();
  storage.setItem("kept", "yes");
  sent.length = 0;
  const ok = deliver(
    delivery([
      `keloWindowScale\t${textToBase64("1.25")}`,
      `\t${textToBase64("no key")}`,
      "no tab at all",
      `lumstedKeloPresets\t${textToBase64('[{"name":"Día"}]')}`,
      "",
    ]),
  );
  assert.equal(ok, true);
  assert.deepEqual(sent, []);
  assert.equal(storage.getItem("keloWindowScale"), "1.25");
  assert.equal(storage.getItem("lumstedKeloPresets"), '[{"name":"Día"}]');
  assert.equal(storage.getItem("kept"), "yes", "the map is not emptied first");
  assert.equal(storage.length, 3);
});

test("a value that is not Base64 ends the delivery: earlier lines stay, later ones are dropped", () => {
  const { storage, deliver } = setUp();
  const ok = deliver(delivery([`a\t${textToBase64("1")}`, "b\t***", `c\t${textToBase64("3")}`]));
  assert.equal(ok, false);
  assert.equal(storage.getItem("a"), "1");
  assert.equal(storage.getItem("b"), null);
  assert.equal(storage.getItem("c"), null);
  assert.equal(deliver("%%%"), false);
});

test("the shim replaces the window's storage, or leaves it when it cannot", () => {
  const { storage } = setUp();
  const win = {};
  Object.defineProperty(win, "localStorage", { get: () => "browser", configurable: true });
  assert.equal(installStorage(win, storage), storage);
  assert.equal(win.localStorage, storage);
  const locked = {};
  Object.defineProperty(locked, "localStorage", { get: () => "browser", configurable: false });
  assert.equal(installStorage(locked, storage), null);
  assert.equal(locked.localStorage, "browser");
});

test("Base64 of large byte arrays is built in slices and decodes back", () => {
  const bytes = new Uint8Array(100003).map((_, i) => (i * 7919) % 256);
  const text = bytesToBase64(bytes);
  assert.equal(text, Buffer.from(bytes).toString("base64"));
  assert.equal(base64ToText(textToBase64("ŋ € 🎙")), "ŋ € 🎙");
});
