// The one rule for what a workspace colour may be. Stored colours are drawn as CSS values, so only plain
// colour forms are let through: nothing that could load a resource, read a variable or break out of a
// declaration. Repair keeps exactly what this accepts, the store refuses anything else, and the views
// draw nothing else, so a colour the program took never vanishes at the next load.

const NAMED_COLORS = new Set(
  (
    "aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown " +
    "burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan " +
    "darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid " +
    "darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet " +
    "deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro " +
    "ghostwhite gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki " +
    "lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow " +
    "lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray " +
    "lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine " +
    "mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen mediumturquoise " +
    "mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive olivedrab " +
    "orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru " +
    "pink plum powderblue purple rebeccapurple red rosybrown royalblue saddlebrown salmon sandybrown " +
    "seagreen seashell sienna silver skyblue slateblue slategray slategrey snow springgreen steelblue tan " +
    "teal thistle tomato turquoise violet wheat white whitesmoke yellow yellowgreen transparent"
  ).split(" "),
);

const MAX_LENGTH = 64;
const HEX = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;
const FUNCTION = /^([a-z]+)\(([^()]*)\)$/i;

const NUM = String.raw`[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?`;
const NUMBER = new RegExp(`^${NUM}$`, "i");
const PERCENT = new RegExp(`^${NUM}%$`, "i");
const ANGLE = new RegExp(`^${NUM}(?:deg|grad|rad|turn)$`, "i");

/** The kinds of value a colour function's argument may take. */
type Arg = "number" | "percent" | "angle" | "none";
const isArg = (token: string, kinds: readonly Arg[]): boolean =>
  kinds.some((kind) => {
    if (kind === "number") return NUMBER.test(token);
    if (kind === "percent") return PERCENT.test(token);
    if (kind === "angle") return ANGLE.test(token);
    return token.toLowerCase() === "none";
  });

const LEVEL: readonly Arg[] = ["number", "percent", "none"];
const HUE: readonly Arg[] = ["number", "angle", "none"];
const ALPHA: readonly Arg[] = ["number", "percent", "none"];

/** The space-separated forms: three channels, then an optional "/ alpha". */
const MODERN: ReadonlyMap<string, readonly (readonly Arg[])[]> = new Map([
  ["rgb", [LEVEL, LEVEL, LEVEL]],
  ["rgba", [LEVEL, LEVEL, LEVEL]],
  ["hsl", [HUE, LEVEL, LEVEL]],
  ["hsla", [HUE, LEVEL, LEVEL]],
  ["hwb", [HUE, LEVEL, LEVEL]],
  ["lab", [LEVEL, LEVEL, LEVEL]],
  ["oklab", [LEVEL, LEVEL, LEVEL]],
  ["lch", [LEVEL, LEVEL, HUE]],
  ["oklch", [LEVEL, LEVEL, HUE]],
]);

/** The comma-separated forms: all numbers or all percentages for rgb, a hue and two percentages for hsl. */
const LEGACY: ReadonlyMap<string, readonly (readonly (readonly Arg[])[])[]> = new Map([
  [
    "rgb",
    [
      [["number"], ["number"], ["number"]],
      [["percent"], ["percent"], ["percent"]],
    ],
  ],
  [
    "rgba",
    [
      [["number"], ["number"], ["number"]],
      [["percent"], ["percent"], ["percent"]],
    ],
  ],
  ["hsl", [[["number", "angle"], ["percent"], ["percent"]]]],
  ["hsla", [[["number", "angle"], ["percent"], ["percent"]]]],
]);

const COLOR_SPACES = new Set([
  "srgb",
  "srgb-linear",
  "display-p3",
  "a98-rgb",
  "prophoto-rgb",
  "rec2020",
  "xyz",
  "xyz-d50",
  "xyz-d65",
]);

const matches = (tokens: readonly string[], kinds: readonly (readonly Arg[])[]) =>
  tokens.length === kinds.length && tokens.every((token, i) => isArg(token, kinds[i] ?? []));

function isLegacy(name: string, body: string): boolean {
  const parts = body.split(",").map((part) => part.trim());
  if (parts.length !== 3 && parts.length !== 4) return false;
  const alpha = parts[3];
  if (alpha !== undefined && !isArg(alpha, ["number", "percent"])) return false;
  return (LEGACY.get(name) ?? []).some((kinds) => matches(parts.slice(0, 3), kinds));
}

function isModern(name: string, body: string): boolean {
  const [channels = "", alpha, extra] = body.split("/");
  if (extra !== undefined || (alpha !== undefined && !isArg(alpha.trim(), ALPHA))) return false;
  const tokens = channels.trim().split(/\s+/);
  if (name === "color") {
    const [space = "", ...rest] = tokens;
    return COLOR_SPACES.has(space.toLowerCase()) && matches(rest, [LEVEL, LEVEL, LEVEL]);
  }
  const kinds = MODERN.get(name);
  return kinds !== undefined && matches(tokens, kinds);
}

/**
 * Whether a value is a colour this program stores and draws: hex (3, 4, 6 or 8 digits), a named colour,
 * or rgb()/hsl()/hwb()/lab()/lch()/oklab()/oklch()/color() with plain numbers.
 */
export function isCssColor(value: unknown): value is string {
  if (typeof value !== "string" || value.length > MAX_LENGTH) return false;
  if (HEX.test(value) || NAMED_COLORS.has(value.toLowerCase())) return true;
  const call = FUNCTION.exec(value);
  if (!call) return false;
  const name = (call[1] ?? "").toLowerCase();
  const body = call[2] ?? "";
  return body.includes(",") ? isLegacy(name, body) : isModern(name, body);
}
