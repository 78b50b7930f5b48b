// Colour contrast of text as a reader sees it: CSS colours as the engines compute them, composited in
// the encoded sRGB space the engines paint in, and the contrast ratio of the result.

/** Encoded sRGB components 0–1 and alpha 0–1, not premultiplied. */
export interface Rgba {
  readonly r: number;
  readonly g: number;
  readonly b: number;
  readonly a: number;
}

export const TRANSPARENT: Rgba = { r: 0, g: 0, b: 0, a: 0 };
export const BLACK: Rgba = { r: 0, g: 0, b: 0, a: 1 };
export const WHITE: Rgba = { r: 1, g: 1, b: 1, a: 1 };

/** Below this ratio text fails, by size: large text (24 px, or 18.66 px bold) needs less. */
export const NORMAL_TEXT_RATIO = 4.5;
export const LARGE_TEXT_RATIO = 3;
export const LARGE_TEXT_PX = 24;
export const LARGE_BOLD_TEXT_PX = 18.66;

export function requiredRatio(fontSizePx: number, fontWeight: number): number {
  const large = fontSizePx >= LARGE_TEXT_PX || (fontSizePx >= LARGE_BOLD_TEXT_PX && fontWeight >= 700);
  return large ? LARGE_TEXT_RATIO : NORMAL_TEXT_RATIO;
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

function component(text: string, scale: number): number {
  if (text === "none") return 0;
  return text.endsWith("%") ? parseFloat(text) / 100 : parseFloat(text) / scale;
}

/** oklab's a and b and oklch's chroma: 100 % is 0.4. */
function oklabAxis(text: string): number {
  return text.endsWith("%") ? (parseFloat(text) / 100) * 0.4 : component(text, 1);
}

function alphaOf(text: string | undefined): number {
  return text === undefined ? 1 : clamp01(component(text, 1));
}

const encode = (linear: number) =>
  linear <= 0.0031308 ? 12.92 * linear : 1.055 * Math.pow(linear, 1 / 2.4) - 0.055;
const decode = (encoded: number) =>
  encoded <= 0.04045 ? encoded / 12.92 : Math.pow((encoded + 0.055) / 1.055, 2.4);

function fromOklab(l: number, a: number, b: number, alpha: number): Rgba {
  const l_ = (l + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m_ = (l - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s_ = (l - 0.0894841775 * a - 1.291485548 * b) ** 3;
  return {
    r: clamp01(encode(4.0767416621 * l_ - 3.3077115913 * m_ + 0.2309699292 * s_)),
    g: clamp01(encode(-1.2684380046 * l_ + 2.6097574011 * m_ - 0.3413193965 * s_)),
    b: clamp01(encode(-0.0041960863 * l_ - 0.7034186147 * m_ + 1.707614701 * s_)),
    a: alpha,
  };
}

/** The parts of "name(a b c / d)" or "name(a, b, c, d)". */
function parts(body: string): { values: string[]; alpha: string | undefined } {
  const [main = "", alpha] = body.split("/").map((part) => part.trim());
  const values = main.split(/[\s,]+/).filter(Boolean);
  if (alpha === undefined && values.length === 4) return { values: values.slice(0, 3), alpha: values[3] };
  return { values, alpha };
}

/**
 * A colour as `getComputedStyle` gives it (rgb/rgba, hex, color(srgb …), oklab, oklch, transparent).
 * Throws on any other form, so a measurement never guesses.
 */
export function parseColour(text: string): Rgba {
  const css = text.trim().toLowerCase();
  if (css === "transparent") return TRANSPARENT;
  const hex = /^#([0-9a-f]{3,8})$/.exec(css)?.[1];
  if (hex && [3, 4, 6, 8].includes(hex.length)) {
    const digits = hex.length <= 4 ? [...hex].map((d) => d + d) : (hex.match(/../g) ?? []);
    const [r = 0, g = 0, b = 0, a = 255] = digits.map((d) => parseInt(d, 16));
    return { r: r / 255, g: g / 255, b: b / 255, a: a / 255 };
  }
  const call = /^([a-z-]+)\((.*)\)$/.exec(css);
  if (call) {
    const [, name, body = ""] = call;
    const { values, alpha } = parts(body);
    if ((name === "rgb" || name === "rgba") && values.length === 3) {
      const [r, g, b] = values.map((v) => clamp01(component(v, 255)));
      return { r: r ?? 0, g: g ?? 0, b: b ?? 0, a: alphaOf(alpha) };
    }
    if (name === "color" && values.length === 4 && (values[0] === "srgb" || values[0] === "srgb-linear")) {
      const [r, g, b] = values.slice(1).map((v) => component(v, 1));
      const map = values[0] === "srgb" ? (v: number) => v : encode;
      return { r: clamp01(map(r ?? 0)), g: clamp01(map(g ?? 0)), b: clamp01(map(b ?? 0)), a: alphaOf(alpha) };
    }
    if (name === "oklab" && values.length === 3) {
      const [l = "0", a = "0", b = "0"] = values;
      return fromOklab(component(l, 1), oklabAxis(a), oklabAxis(b), alphaOf(alpha));
    }
    if (name === "oklch" && values.length === 3) {
      const [l = "0", c = "0", h = "0"] = values;
      const chroma = oklabAxis(c);
      const hue = (h === "none" ? 0 : parseFloat(h)) * (Math.PI / 180);
      return fromOklab(component(l, 1), chroma * Math.cos(hue), chroma * Math.sin(hue), alphaOf(alpha));
    }
  }
  throw new Error(`a colour in a form the measurement does not read: ${text}`);
}

/** `top` painted over `bottom` (source-over), both not premultiplied. */
export function over(top: Rgba, bottom: Rgba): Rgba {
  const a = top.a + bottom.a * (1 - top.a);
  if (a === 0) return TRANSPARENT;
  const mix = (t: number, b: number) => (t * top.a + b * bottom.a * (1 - top.a)) / a;
  return { r: mix(top.r, bottom.r), g: mix(top.g, bottom.g), b: mix(top.b, bottom.b), a };
}

export function withAlpha(colour: Rgba, factor: number): Rgba {
  return { ...colour, a: colour.a * factor };
}

export function luminance(colour: Rgba): number {
  return 0.2126 * decode(colour.r) + 0.7152 * decode(colour.g) + 0.0722 * decode(colour.b);
}

export function contrastRatio(one: Rgba, other: Rgba): number {
  const [light, dark] = [luminance(one), luminance(other)].sort((x, y) => y - x) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

export function toHex(colour: Rgba): string {
  const byte = (v: number) =>
    Math.round(clamp01(v) * 255)
      .toString(16)
      .padStart(2, "0");
  return `#${byte(colour.r)}${byte(colour.g)}${byte(colour.b)}`;
}

/** Every colour written in a computed `background-image` (the stops of its gradients). */
export function gradientColours(image: string): string[] {
  return image.match(/(?:rgba?|color|oklab|oklch)\([^()]*\)|#[0-9a-f]{3,8}\b|\btransparent\b/gi) ?? [];
}

/** An opacity group: an element with an opacity below 1, painted whole onto what lies beneath it. */
export interface Group {
  readonly id: number;
  readonly opacity: number;
}

/** One painted colour at a point, inside its opacity groups (outermost first). */
export interface Layer {
  readonly colour: Rgba;
  readonly groups: readonly Group[];
}

/** The colour a point ends up with: `layers` bottom to top, each group flattened onto its backdrop. */
export function paint(layers: readonly Layer[], underlay: Rgba): Rgba {
  const open: { group: Group | null; colour: Rgba }[] = [{ group: null, colour: TRANSPARENT }];
  const close = () => {
    const done = open.pop();
    const into = open.at(-1);
    if (!done || !into || !done.group) return;
    into.colour = over(withAlpha(done.colour, done.group.opacity), into.colour);
  };
  for (const layer of layers) {
    let common = 0;
    while (common < layer.groups.length && open[common + 1]?.group?.id === layer.groups[common]?.id) common++;
    while (open.length - 1 > common) close();
    for (const group of layer.groups.slice(common)) open.push({ group, colour: TRANSPARENT });
    const top = open.at(-1);
    if (top) top.colour = over(layer.colour, top.colour);
  }
  while (open.length > 1) close();
  return over(open[0]?.colour ?? TRANSPARENT, underlay);
}

/** A layer that may be any of several colours: a gradient's stops, or black and white for an image. */
export interface CandidateLayer {
  readonly colours: readonly Rgba[];
  readonly groups: readonly Group[];
}

export interface Contrast {
  readonly ratio: number;
  /** The text's and the background's painted colours where the ratio is lowest. */
  readonly text: Rgba;
  readonly background: Rgba;
}

/** Beyond this many combinations of gradient stops a point is judged by each layer's extremes. */
export const MAX_COMBINATIONS = 256;

function combinations(layers: readonly CandidateLayer[]): Layer[][] {
  let all: Layer[][] = [[]];
  for (const layer of layers) {
    let colours = layer.colours;
    if (all.length * colours.length > MAX_COMBINATIONS) {
      const sorted = [...colours].sort((x, y) => luminance(x) * x.a - luminance(y) * y.a);
      colours = [sorted[0] ?? TRANSPARENT, sorted.at(-1) ?? TRANSPARENT];
    }
    all = all.flatMap((below) => colours.map((colour) => [...below, { colour, groups: layer.groups }]));
  }
  return all;
}

/**
 * The lowest contrast of `text` over `below` (bottom to top) over every combination of the layers'
 * colours, on black and on white beneath it all (a window can be see-through). Where the text is
 * lighter than its background in one combination and darker in another, some mix between them
 * equals it: the ratio is then 1.
 */
export function worstContrast(text: Layer, below: readonly CandidateLayer[]): Contrast {
  let worst: Contrast | null = null;
  let lighter = false;
  let darker = false;
  for (const layers of combinations(below)) {
    for (const underlay of [BLACK, WHITE]) {
      const background = paint(layers, underlay);
      const painted = paint([...layers, text], underlay);
      const ratio = contrastRatio(painted, background);
      if (luminance(painted) >= luminance(background)) lighter = true;
      else darker = true;
      if (!worst || ratio < worst.ratio) worst = { ratio, text: painted, background };
    }
  }
  if (!worst) throw new Error("no background");
  return lighter && darker ? { ...worst, ratio: 1 } : worst;
}
