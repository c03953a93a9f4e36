// The factory presets: the 73 entries of the preset list, in list order. The
// plug-in's program p is preset p expanded over the defaults (expand.mjs), so
// this order is shared by the page's browser, the host's program list and the
// generated table; it only ever grows at the end.
import { afro, afroLate } from "./afro.mjs";
import { electronic, electronicLate, init } from "./electronic.mjs";
import { euclid } from "./euclid.mjs";
import { hiphop } from "./hiphop.mjs";
import { industrial } from "./industrial.mjs";
import { latin, latinLate } from "./latin.mjs";
import { techno } from "./techno.mjs";
import { trance } from "./trance.mjs";
import { tribal } from "./tribal.mjs";

export { CATEGORIES } from "./builders.mjs";

export const FACTORY_PRESETS = Object.freeze([
  init,
  ...latin,
  ...afro,
  ...electronic,
  ...techno,
  ...industrial,
  ...trance,
  ...hiphop,
  ...electronicLate,
  ...latinLate,
  ...afroLate,
  ...tribal,
  ...euclid,
]);

const names = new Set(FACTORY_PRESETS.map((preset) => preset.name));
if (names.size !== FACTORY_PRESETS.length) throw new Error("factory preset names repeat");
