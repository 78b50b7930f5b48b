// The views' line icons as one sprite in each window's document: an icon drawn by a view is a <use> of
// its symbol, two elements however many shapes it has, so a list of thousands of to-dos builds no
// drawings of its own.

export const SPRITE_ID = "tasklark-icons";

const SVG = "http://www.w3.org/2000/svg";

export type Shape =
  { readonly path: string } | { readonly circle: readonly [cx: number, cy: number, r: number] };

export interface SymbolDrawing {
  /** Drawn with the text colour as 2 px lines, or filled with it. */
  readonly look: "stroked" | "filled";
  readonly shapes: readonly Shape[];
}

export const symbolId = (name: string) => `icon-${name}`;

/** The sprite with these symbols, once per document; a later call adds the symbols it lacks. */
export function installIconSprite(
  symbols: Readonly<Record<string, SymbolDrawing>>,
  doc: Document = document,
) {
  let sprite: Element | null = doc.getElementById(SPRITE_ID);
  if (!sprite) {
    const made = doc.createElementNS(SVG, "svg");
    made.id = SPRITE_ID;
    made.setAttribute("aria-hidden", "true");
    // Out of the layout, yet rendered: a symbol inside a hidden element is not drawn in every engine.
    // Through the style object: the page's content policy refuses style attributes.
    made.style.cssText = "position:absolute;width:0;height:0;overflow:hidden";
    doc.body.prepend(made);
    sprite = made;
  }
  for (const [name, drawing] of Object.entries(symbols)) {
    if (doc.getElementById(symbolId(name))) continue;
    const symbol = doc.createElementNS(SVG, "symbol");
    symbol.id = symbolId(name);
    symbol.setAttribute("viewBox", "0 0 24 24");
    if (drawing.look === "filled") symbol.setAttribute("fill", "currentColor");
    else {
      symbol.setAttribute("fill", "none");
      symbol.setAttribute("stroke", "currentColor");
      symbol.setAttribute("stroke-width", "2");
      symbol.setAttribute("stroke-linecap", "round");
      symbol.setAttribute("stroke-linejoin", "round");
    }
    for (const shape of drawing.shapes) {
      if ("path" in shape) {
        const path = doc.createElementNS(SVG, "path");
        path.setAttribute("d", shape.path);
        symbol.append(path);
      } else {
        const circle = doc.createElementNS(SVG, "circle");
        const [cx, cy, r] = shape.circle;
        circle.setAttribute("cx", String(cx));
        circle.setAttribute("cy", String(cy));
        circle.setAttribute("r", String(r));
        symbol.append(circle);
      }
    }
    sprite.append(symbol);
  }
}
