// Window scaling: the panel is designed 1240 CSS pixels wide and zoomed to
// fit the window; the page asks the plug-in for a window of the design
// proportions at the chosen scale, and a window the user resizes picks the
// scale.
export const DESIGN_WIDTH = 1240;
export const SCALE_KEY = "keloWindowScale";
const MIN_SCALE = 0.45;
const MAX_SCALE = 2;
const SETTLE_MS = 450;
const CONTENT_WATCH_MS = 30;

export const clampScale = (scale) => Math.min(MAX_SCALE, Math.max(MIN_SCALE, scale));

export const zoomFor = (width, height, designHeight) =>
  Math.min(width / DESIGN_WIDTH, height / designHeight);

// The scale used while none is stored: 90 % of the screen's width, 85 % of its height.
export function defaultScale(screen, designHeight) {
  const scale = Math.min(
    ((screen.width || DESIGN_WIDTH) * 0.9) / DESIGN_WIDTH,
    ((screen.height || 900) * 0.85) / designHeight,
  );
  return Math.min(1, clampScale(scale));
}

// The stored scale, kept within 90 % of the screen's height.
export function effectiveScale(scale, screen, designHeight) {
  const chosen = scale || defaultScale(screen, designHeight);
  return Math.max(MIN_SCALE, Math.min(chosen, ((screen.height || 900) * 0.9) / designHeight));
}

export function wantedSize(scale, screen, designHeight) {
  const effective = effectiveScale(scale, screen, designHeight);
  return [Math.round(DESIGN_WIDTH * effective), Math.round(designHeight * effective)];
}

export const withinThree = (width, height, [wantedWidth, wantedHeight]) =>
  Math.abs(width - wantedWidth) <= 3 && Math.abs(height - wantedHeight) <= 3;

// The stored text of a scale: a decimal with at most three decimals.
export const scaleText = (scale) => String(Number(scale.toFixed(3)));

// The scaling of this window. `sheet()` and `overlay()` give the panel's
// elements; `post(text)` sends a plug-in message; `storage()` the page storage.
export function createScaling({ win, sheet, overlay, post, storage }) {
  let scale = 0;
  let designHeight = DESIGN_WIDTH * 0.7;
  let zoom = 1;
  let pending = null;
  let settleTimer = 0;
  let contentTimer = 0;

  const screen = () => ({ width: win.screen?.availWidth, height: win.screen?.availHeight });

  // The sheet's natural height, measured with its inline styles restored after.
  function measure() {
    const element = sheet();
    if (!element) return designHeight;
    const saved = element.getAttribute("style");
    element.style.height = "auto";
    element.style.alignSelf = "flex-start";
    element.style.overflow = "visible";
    const height = element.offsetHeight;
    if (saved === null) element.removeAttribute("style");
    else element.setAttribute("style", saved);
    return Math.max(200, Math.ceil(height));
  }

  function applyZoom() {
    zoom = zoomFor(win.innerWidth, win.innerHeight, designHeight);
    const root = win.document.documentElement;
    root.style.zoom = String(zoom);
    root.style.setProperty("--z", String(zoom));
    const element = overlay();
    if (element) {
      element.style.width = `${DESIGN_WIDTH}px`;
      element.style.left = `${Math.max(0, (win.innerWidth / zoom - DESIGN_WIDTH) / 2)}px`;
    }
  }

  function requestSize() {
    const wanted = wantedSize(scale, screen(), designHeight);
    const [width, height] = [win.innerWidth, win.innerHeight];
    if (withinThree(width, height, wanted)) return;
    pending = wanted;
    post(`plugin size ${width} ${height} ${wanted[0]} ${wanted[1]}`);
  }

  function onResize() {
    applyZoom();
    if (pending && withinThree(win.innerWidth, win.innerHeight, pending)) {
      pending = null;
      return;
    }
    clearTimeout(settleTimer);
    settleTimer = setTimeout(() => {
      if (Math.abs(zoom - effectiveScale(scale, screen(), designHeight)) <= 0.003) {
        requestSize();
        return;
      }
      scale = clampScale(zoom);
      storage().setItem(SCALE_KEY, scaleText(scale));
      requestSize();
    }, SETTLE_MS);
  }

  function onContentChange() {
    clearTimeout(contentTimer);
    contentTimer = setTimeout(() => {
      const height = measure();
      const changed = Math.abs(height - designHeight) > 6;
      if (changed) designHeight = height;
      applyZoom();
      if (changed) requestSize();
    }, CONTENT_WATCH_MS);
  }

  // The stored scale (a delivery of the storage may bring one).
  function readStoredScale() {
    const stored = Number(storage().getItem(SCALE_KEY));
    if (stored) scale = clampScale(stored);
    return scale;
  }

  function watch() {
    win.addEventListener("resize", onResize);
    // Only structural changes count: the measurement's own style changes and
    // the text of a dragged knob never start a new round.
    new MutationObserver(onContentChange).observe(win.document.body, { childList: true, subtree: true });
  }

  function start() {
    designHeight = measure();
    applyZoom();
    requestSize();
  }

  return {
    readStoredScale,
    watch,
    start,
    requestSize,
    zoom: () => zoom,
    designHeight: () => designHeight,
  };
}
