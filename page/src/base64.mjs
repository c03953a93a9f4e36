// Base64 of bytes and of UTF-8 text. The binary string is built over slices of
// 8192 bytes so large recordings never exceed the argument limit of a call.
const SLICE = 8192;

export function bytesToBase64(bytes) {
  let binary = "";
  for (let start = 0; start < bytes.length; start += SLICE) {
    binary += String.fromCharCode.apply(null, bytes.subarray(start, start + SLICE));
  }
  return btoa(binary);
}

// Throws on text that is not Base64.
export function base64ToBytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export const textToBase64 = (text) => bytesToBase64(new TextEncoder().encode(text));
export const base64ToText = (text) => new TextDecoder().decode(base64ToBytes(text));
