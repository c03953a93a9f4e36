import { test } from "node:test";
import assert from "node:assert/strict";
import {
  compareVersions, downloadAddress, formatDate, productEntry, versionButton, versionLabel,
} from "../src/versions.mjs";

const LIST = {
  kelo: {
    name: "Kelo",
    versions: [
      { version: "0.7.0", date: "2025-03-05", note: "Faster pads" },
      { version: "0.6.3", date: "2024-12-24", note: "Fixes" },
      { version: "0.5", date: "2024-01-01", note: "First" },
    ],
  },
};

test("versions compare by their first three numbers", () => {
  const cases = [
    ["0.7.0", "0.6.3", 1], ["0.6.3", "0.6.3", 0], ["0.6", "0.6.0", 0], ["1.0.0.9", "1.0.0", 0],
    ["0.10.0", "0.9.9", 1], ["0.6.2", "0.6.10", -1],
  ];
  for (const [a, b, sign] of cases) assert.equal(compareVersions(a, b), sign, `${a} ${b}`);
});

test("the version button offers the update only when a newer version is listed", () => {
  assert.deepEqual(versionButton("0.6.3", null), {
    text: "v0.6.3", title: "Kelo 0.6.3. Click for updates and older versions.", highlighted: false,
  });
  assert.deepEqual(versionButton("0.6.3", productEntry(LIST)), {
    text: "⬆ 0.7.0", title: "You have Kelo 0.6.3. Update to 0.7.0: Faster pads", highlighted: true,
  });
  assert.equal(versionButton("0.7.0", productEntry(LIST)).text, "v0.7.0");
  assert.equal(productEntry({ other: {} }), null);
  assert.equal(productEntry(null), null);
  assert.equal(productEntry({ kelo: { versions: [] } }), null);
});

test("a versions list holding anything but versions counts as no list", () => {
  const good = { version: "0.7.0", date: "2025-03-05", note: "Faster pads" };
  for (const versions of [["0.7.0"], [null], [good, 7], [good, []], [{ date: "2025-03-05" }], [{ version: 7 }]]) {
    const entry = productEntry({ kelo: { name: "Kelo", versions } });
    assert.equal(entry, null, JSON.stringify(versions));
    assert.equal(versionButton("0.6.3", entry).text, "v0.6.3");
  }
});

test("each version's entry names its tags and its date in British order", () => {
  const entry = productEntry(LIST);
  assert.deepEqual(versionLabel(entry, 0, "0.6.3"), { head: "0.7.0 (newest)", detail: "5 Mar 2025: Faster pads" });
  assert.deepEqual(versionLabel(entry, 1, "0.6.3"), { head: "0.6.3 (installed)", detail: "24 Dec 2024: Fixes" });
  assert.deepEqual(versionLabel(entry, 0, "0.7.0").head, "0.7.0 (newest, installed)");
  assert.equal(versionLabel(entry, 2, "0.6.3").head, "0.5");
  assert.equal(formatDate("2024-01-01"), "1 Jan 2024");
  assert.equal(
    downloadAddress("https://example.test", entry, "0.6.3"),
    "https://example.test/plugins/kelo/download/versions/Kelo-0.6.3-Windows.zip",
  );
});
