// The control factory: an option descriptor gives a select, any other a knob,
// and a key without a descriptor a placeholder naming it.
import { h } from "./dom.mjs";
import { createKnob } from "./knob.mjs";
import { createSelect } from "./select.mjs";

export function createControl(ctx, key, options = {}) {
  const param = ctx.definition.param(key);
  if (!param) return h("span.missing", {}, `? ${key}`);
  return param.options ? createSelect(ctx, param, options) : createKnob(ctx, param, options);
}
