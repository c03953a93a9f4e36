// The versions list of the maker's site: reading it, comparing versions and
// the texts of the version button. Pure, so node's test runner covers it.
export const PRODUCT = { name: "Kelo", product: "kelo" };

// Versions compare by their first three numbers; a missing number is 0.
export function compareVersions(a, b) {
  const parts = (version) => String(version).split(".").map((part) => Number.parseInt(part, 10) || 0);
  const [x, y] = [parts(a), parts(b)];
  for (let i = 0; i < 3; i++) {
    const difference = (x[i] ?? 0) - (y[i] ?? 0);
    if (difference !== 0) return Math.sign(difference);
  }
  return 0;
}

// The product's entry of the versions document, or null. A list holding
// anything but versions (objects with a version text) counts as no list, as a
// failed fetch does.
export function productEntry(document, product = PRODUCT.product) {
  const entry = document && typeof document === "object" ? document[product] : undefined;
  if (!entry || !Array.isArray(entry.versions) || entry.versions.length === 0) return null;
  if (!entry.versions.every(isVersion)) return null;
  return entry;
}

const isVersion = (item) => item !== null && typeof item === "object" && typeof item.version === "string";

// What the version button shows for the installed version and the list.
export function versionButton(installed, entry, name = PRODUCT.name) {
  const newest = entry?.versions[0];
  if (newest && compareVersions(newest.version, installed) > 0) {
    return {
      text: `⬆ ${newest.version}`,
      title: `You have ${name} ${installed}. Update to ${newest.version}: ${newest.note ?? ""}`,
      highlighted: true,
    };
  }
  return {
    text: `v${installed}`,
    title: `${name} ${installed}. Click for updates and older versions.`,
    highlighted: false,
  };
}

// "2024-03-05" as 5 Mar 2024 (the date taken at noon, so no time zone moves it).
export function formatDate(date) {
  const day = new Date(`${date}T12:00:00`);
  if (Number.isNaN(day.getTime())) return String(date ?? "");
  return day.toLocaleDateString("en-GB", { day: "numeric", month: "short", year: "numeric" });
}

// The radio entry of one version: its line and the line below it.
export function versionLabel(entry, position, installed) {
  const version = entry.versions[position];
  const tags = [];
  if (position === 0) tags.push("newest");
  if (compareVersions(version.version, installed) === 0) tags.push("installed");
  const head = tags.length ? `${version.version} (${tags.join(", ")})` : version.version;
  return { head, detail: `${formatDate(version.date)}: ${version.note ?? ""}` };
}

export function downloadAddress(site, entry, version, product = PRODUCT.product) {
  return `${site}/plugins/${product}/download/versions/${entry.name}-${version}-Windows.zip`;
}
