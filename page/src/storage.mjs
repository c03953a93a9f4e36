// The storage shim: the page's data lives in the plug-in (one file for the
// user account), not in the web view. Every write and removal goes out as a
// "plugin store" message; the plug-in hands the stored entries back as the
// state `windowStorage` after "plugin hello".
import { base64ToText, textToBase64 } from "./base64.mjs";

export function createStorage(post) {
  const map = new Map();
  const storage = {
    getItem(key) {
      key = String(key);
      return map.has(key) ? map.get(key) : null;
    },
    setItem(key, value) {
      key = String(key);
      value = String(value);
      map.set(key, value);
      post(`plugin store ${key}|${textToBase64(value)}`);
    },
    removeItem(key) {
      key = String(key);
      map.delete(key);
      post(`plugin store ${key}|`);
    },
    // Empties the page's copy only; the plug-in keeps its file.
    clear() {
      map.clear();
    },
    key(position) {
      return [...map.keys()][position] ?? null;
    },
    get length() {
      return map.size;
    },
  };

  // Adds the entries of a `windowStorage` value (Base64 of lines "key TAB
  // Base64 value") without sending them back. Returns false when a value is
  // not Base64: the lines before it stay, the rest of the delivery is dropped.
  function deliver(value, target = map) {
    let text;
    try {
      text = base64ToText(value);
    } catch {
      return false;
    }
    for (const line of text.split("\n")) {
      const tab = line.indexOf("\t");
      if (tab <= 0) continue;
      let entry;
      try {
        entry = base64ToText(line.slice(tab + 1));
      } catch {
        return false;
      }
      const key = line.slice(0, tab);
      if (target === map) map.set(key, entry);
      else target.setItem(key, entry);
    }
    return true;
  }

  return { storage, deliver };
}

// Puts the shim in place of the browser's storage. Returns the storage the
// page uses from now on: the shim, or the browser's own when it cannot be
// replaced (then nothing reaches the plug-in).
export function installStorage(win, shim) {
  try {
    Object.defineProperty(win, "localStorage", {
      value: shim, configurable: true, enumerable: true, writable: false,
    });
    if (win.localStorage === shim) return shim;
  } catch {
    // Fall through to the browser's storage.
  }
  return null;
}
