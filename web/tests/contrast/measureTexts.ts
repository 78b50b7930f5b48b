// Runs in the page (bundled by bundle.ts): every visible text of the document, its painted colour
// against the background the engine paints under it. The layers under a text come from the engine's
// own hit test at the text's points (so what lies under a positioned element counts, not only its
// ancestors), its ancestors added where they ignore the pointer; opacity groups are flattened as the
// engine does; gradients count by each stop, images as anything from black to white.
import {
  parseColour,
  requiredRatio,
  toHex,
  gradientColours,
  worstContrast,
  BLACK,
  WHITE,
  type CandidateLayer,
  type Group,
  type Rgba,
} from "../../src/appearance/contrast";

export interface TextContrast {
  /** The text as shown, shortened. */
  readonly text: string;
  /** Where it is: the element and its parent, by tag and first classes. */
  readonly where: string;
  readonly size: number;
  readonly weight: number;
  readonly required: number;
  readonly ratio: number;
  /** The painted colours where the ratio is lowest, and the text's own colour before its opacity. */
  readonly colour: string;
  readonly background: string;
  readonly fill: string;
  /** The opacity its element and ancestors give it (1: none). */
  readonly opacity: number;
  /** "placeholder", "gradient", "image": how the text or its background was read. */
  readonly notes: readonly string[];
}

export interface Measurement {
  readonly texts: readonly TextContrast[];
  /** Texts left out: disabled controls, and texts covered or clipped at every point. */
  readonly disabled: number;
  readonly hidden: number;
}

/** Points measured per text: the middles of its first line boxes. */
const POINTS_PER_TEXT = 4;
const SKIPPED_TAGS = new Set(["SCRIPT", "STYLE", "TITLE", "NOSCRIPT", "TEMPLATE", "OPTION", "SVG"]);
const TEXT_INPUTS = new Set(["text", "search", "email", "url", "tel", "password", "number", ""]);

function describe(element: Element): string {
  const one = (e: Element) =>
    [e.tagName.toLowerCase(), ...[...e.classList].slice(0, 2)].join(".") + (e.id ? `#${e.id}` : "");
  return element.parentElement ? `${one(element.parentElement)} > ${one(element)}` : one(element);
}

function groupsOf(element: Element, ids: Map<Element, number>): Group[] {
  const groups: Group[] = [];
  for (let e: Element | null = element; e; e = e.parentElement) {
    const opacity = parseFloat(getComputedStyle(e).opacity);
    if (opacity < 1) {
      if (!ids.has(e)) ids.set(e, ids.size + 1);
      groups.unshift({ id: ids.get(e) ?? 0, opacity });
    }
  }
  return groups;
}

/** What an element paints under its content: its background colour, then its background images. */
function layersOf(element: Element, ids: Map<Element, number>, notes: Set<string>): CandidateLayer[] {
  const style = getComputedStyle(element);
  const groups = groupsOf(element, ids);
  const layers: CandidateLayer[] = [];
  const colour = parseColour(style.backgroundColor);
  if (colour.a > 0) layers.push({ colours: [colour], groups });
  if (style.backgroundImage && style.backgroundImage !== "none") {
    // Images are drawn in layer order, the first on top.
    for (const image of splitImages(style.backgroundImage).reverse()) {
      if (/^url\(/.test(image)) {
        notes.add("image");
        layers.push({ colours: [BLACK, WHITE], groups });
      } else {
        const stops = gradientColours(image).map(parseColour);
        if (stops.length) {
          notes.add("gradient");
          layers.push({ colours: stops, groups });
        }
      }
    }
  }
  return layers;
}

/** Splits a computed background-image list at its top-level commas. */
function splitImages(list: string): string[] {
  const images: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < list.length; i++) {
    const c = list[i];
    if (c === "(") depth++;
    else if (c === ")") depth--;
    else if (c === "," && depth === 0) {
      images.push(list.slice(start, i).trim());
      start = i + 1;
    }
  }
  images.push(list.slice(start).trim());
  return images;
}

function paints(element: Element): boolean {
  const style = getComputedStyle(element);
  return parseColour(style.backgroundColor).a > 0 || (style.backgroundImage ?? "none") !== "none";
}

/** The elements under a point below `element` (top to bottom), with its ancestors that the hit test skips. */
function stackUnder(element: Element, x: number, y: number): Element[] | "covered" | "clipped" {
  const hits = document.elementsFromPoint(x, y);
  const chain: Element[] = [];
  for (let e: Element | null = element; e; e = e.parentElement) chain.push(e);
  const anchor = hits.findIndex((hit) => chain.includes(hit));
  if (anchor < 0) return "clipped";
  // Painted above the text and not part of it: the text is covered there.
  for (const hit of hits.slice(0, anchor))
    if (!element.contains(hit) && !hit.contains(element) && paints(hit)) return "covered";
  // An ancestor that ignores the pointer is missing from the hits; it paints right under its child.
  const under: Element[] = [];
  let next = anchor;
  for (const link of chain) {
    const at = hits.indexOf(link, next);
    if (at < 0) {
      under.push(link);
      continue;
    }
    for (const hit of hits.slice(next, at)) if (!chain.includes(hit)) under.push(hit);
    under.push(link);
    next = at + 1;
  }
  for (const hit of hits.slice(next)) if (!chain.includes(hit)) under.push(hit);
  return under;
}

/** Disabled controls, and what a view marks inactive (keys of a shortcut the desktop does not offer). */
function disabled(element: Element): boolean {
  return element.closest(':disabled, [aria-disabled="true"], [data-inactive]') !== null;
}

function visible(element: Element): boolean {
  const check = (element as Element & { checkVisibility?: (o: object) => boolean }).checkVisibility;
  if (check && !check.call(element, { opacityProperty: true, visibilityProperty: true })) return false;
  const style = getComputedStyle(element);
  return style.visibility === "visible" && style.display !== "none";
}

interface Found {
  readonly element: Element;
  readonly text: string;
  readonly rects: DOMRect[];
  readonly colour: string;
  readonly placeholder: boolean;
}

/** Each element's own text (its text nodes), and text fields' values or placeholders. */
function findTexts(): Found[] {
  const found = new Map<Element, { text: string; rects: DOMRect[] }>();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    const text = node.textContent ?? "";
    if (!parent || !text.trim() || parent.closest("svg") || SKIPPED_TAGS.has(parent.tagName)) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const rects = [...range.getClientRects()].filter((r) => r.width >= 1 && r.height >= 1);
    if (!rects.length) continue;
    const entry = found.get(parent) ?? { text: "", rects: [] };
    entry.text += text;
    entry.rects.push(...rects);
    found.set(parent, entry);
  }
  const texts: Found[] = [...found].map(([element, { text, rects }]) => {
    const style = getComputedStyle(element);
    return {
      element,
      text: text.replace(/\s+/g, " ").trim(),
      rects,
      colour: style.webkitTextFillColor || style.color,
      placeholder: false,
    };
  });
  for (const field of document.querySelectorAll("input, textarea")) {
    if (!(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement)) continue;
    if (field instanceof HTMLInputElement && !TEXT_INPUTS.has(field.getAttribute("type") ?? "")) continue;
    const placeholder = field.value === "";
    const text = placeholder ? field.placeholder : field.value;
    if (!text.trim()) continue;
    const box = field.getBoundingClientRect();
    const style = getComputedStyle(field);
    const left = box.left + parseFloat(style.paddingLeft) + parseFloat(style.borderLeftWidth);
    const top = box.top + parseFloat(style.paddingTop) + parseFloat(style.borderTopWidth);
    const bottom = box.bottom - parseFloat(style.paddingBottom) - parseFloat(style.borderBottomWidth);
    const right = box.right - parseFloat(style.paddingRight) - parseFloat(style.borderRightWidth);
    if (right - left < 1 || bottom - top < 1) continue;
    // The first characters: a field's text starts at its left.
    const rect = new DOMRect(left, top, Math.min(right - left, 40), bottom - top);
    const colour = placeholder
      ? getComputedStyle(field, "::placeholder").color
      : style.webkitTextFillColor || style.color;
    texts.push({ element: field, text, rects: [rect], colour, placeholder });
  }
  return texts;
}

export function measureTexts(): Measurement {
  const ids = new Map<Element, number>();
  const texts: TextContrast[] = [];
  let skippedDisabled = 0;
  let hidden = 0;
  for (const { element, text, rects, colour, placeholder } of findTexts()) {
    if (!visible(element)) continue;
    if (disabled(element)) {
      skippedDisabled++;
      continue;
    }
    const style = getComputedStyle(element);
    const size = parseFloat(style.fontSize);
    const weight = parseFloat(style.fontWeight) || 400;
    const fill: Rgba = parseColour(colour);
    if (fill.a === 0) continue;
    const notes = new Set<string>(placeholder ? ["placeholder"] : []);
    const textLayer = { colour: fill, groups: groupsOf(element, ids) };
    let worst: ReturnType<typeof worstContrast> | null = null;
    for (const rect of rects.slice(0, POINTS_PER_TEXT)) {
      const x = Math.min(rect.left + rect.width / 2, innerWidth - 1);
      const y = Math.min(rect.top + rect.height / 2, innerHeight - 1);
      if (x < 0 || y < 0 || rect.left >= innerWidth || rect.top >= innerHeight) continue;
      const stack = stackUnder(element, x, y);
      if (typeof stack === "string") continue;
      const below = stack.reverse().flatMap((layer) => layersOf(layer, ids, notes));
      const here = worstContrast(textLayer, below);
      if (!worst || here.ratio < worst.ratio) worst = here;
    }
    if (!worst) {
      hidden++;
      continue;
    }
    texts.push({
      text: text.length > 40 ? `${text.slice(0, 39)}…` : text,
      where: describe(element),
      size,
      weight,
      required: requiredRatio(size, weight),
      ratio: worst.ratio,
      colour: toHex(worst.text),
      background: toHex(worst.background),
      fill: toHex(fill),
      opacity: textLayer.groups.reduce((product, group) => product * group.opacity, fill.a),
      notes: [...notes],
    });
  }
  return { texts, disabled: skippedDisabled, hidden };
}
