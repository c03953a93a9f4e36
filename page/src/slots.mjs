// The eight modulation slots as the patch holds them (mNSrc, mNDst, mNMin,
// mNMax, mNVia), and adding and removing them. Pure: the caller reports the
// change and shows messages.
const FIELDS = ["Src", "Dst", "Min", "Max", "Via"];

const read = (definition, patch, key) =>
  Object.hasOwn(patch, key) ? patch[key] : definition.param(key).value;

export function readSlot(definition, patch, n) {
  const value = (field) => read(definition, patch, `m${n}${field}`);
  const dst = value("Dst");
  return {
    n,
    src: Number(value("Src")) || 0,
    dst: typeof dst === "string" ? dst : "",
    min: Number(value("Min")) || 0,
    max: Number(value("Max")) || 0,
    via: Number(value("Via")) || 0,
  };
}

export function allSlots(definition, patch) {
  return Array.from({ length: definition.slotCount }, (_, i) => readSlot(definition, patch, i + 1));
}

// Active: a source and a target that names a known parameter.
export const isActive = (definition, slot) => slot.src !== 0 && definition.param(slot.dst) !== undefined;
// Free: no source or no target (a source with an unknown key is neither).
export const isFree = (slot) => slot.src === 0 || slot.dst === "";

export function activeSlotsFor(definition, patch, key) {
  return allSlots(definition, patch).filter((slot) => isActive(definition, slot) && slot.dst === key);
}

export function defaultRange(source) {
  return source.bipolar ? { min: -0.25, max: 0.25 } : { min: 0, max: 0.35 };
}

// Connects `sourceIndex` to `targetKey`: an active slot that already does is
// used as it is; else the first free slot is filled. Returns { n, added }, or
// null when every slot is in use.
export function addSlot(definition, patch, sourceIndex, targetKey) {
  const slots = allSlots(definition, patch);
  const existing = slots.find(
    (slot) => isActive(definition, slot) && slot.src === sourceIndex && slot.dst === targetKey,
  );
  if (existing) return { n: existing.n, added: false };
  const free = slots.find(isFree);
  if (!free) return null;
  const { min, max } = defaultRange(definition.sources[sourceIndex]);
  Object.assign(patch, {
    [`m${free.n}Src`]: sourceIndex,
    [`m${free.n}Dst`]: targetKey,
    [`m${free.n}Min`]: min,
    [`m${free.n}Max`]: max,
    [`m${free.n}Via`]: 0,
  });
  return { n: free.n, added: true };
}

// Deletes the slot's keys so they read as defaults.
export function removeSlot(patch, n) {
  for (const field of FIELDS) delete patch[`m${n}${field}`];
}

// The outer arc of a knob: from share + the smallest minimum to share + the
// largest maximum, clamped to the travel, in the first slot's source colour.
export function modulationArc(definition, slots, share) {
  if (slots.length === 0) return null;
  const low = Math.min(...slots.map((slot) => slot.min));
  const high = Math.max(...slots.map((slot) => slot.max));
  const clamp = (s) => Math.min(1, Math.max(0, s));
  return {
    from: clamp(share + low),
    to: clamp(share + high),
    color: definition.sources[slots[0].src]?.color ?? "#999",
  };
}
