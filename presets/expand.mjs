// Factory presets as the plug-in holds them: each preset's partial patch over
// the parameter defaults, converted to the 226 engine values by the same
// patchToValues the page uses, and its program name "Category: Name".
import { patchToValues } from "./patch.mjs";
import { CATEGORIES } from "./builders.mjs";
import { FACTORY_PRESETS } from "./factory.mjs";

export function categoryLabel(key) {
  const category = CATEGORIES.find((entry) => entry.key === key);
  if (!category) throw new Error(`no category "${key}"`);
  return category.label;
}

export const programName = (preset) => `${categoryLabel(preset.category)}: ${preset.name}`;

export const programValues = (preset) => patchToValues(preset.patch);

// Every factory program: { name, values }, in list order.
export function factoryPrograms() {
  return FACTORY_PRESETS.map((preset) => ({ name: programName(preset), values: programValues(preset) }));
}
