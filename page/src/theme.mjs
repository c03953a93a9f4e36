// The theme's colours that pictures drawn in script need; the style sheet
// (theme.css) holds the same values for everything else.
export const THEME_CLASS = "theme-kelo";
export const COLORS = {
  accent: "#e3ad3c",
  grid: "#22362f",
  fill: "rgba(227, 173, 60, 0.15)",
  picture: "#08110e",
  muted: "#8fa89b",
  line: "#2b423a",
  hot: "#e06a3a",
  brand: "#6fe0b0",
};
