// The views' line icons, drawn on a 24 px grid with the text colour, from the document's icon sprite.

import { installIconSprite, symbolId, type SymbolDrawing } from "./iconSprite";

const STROKED = {
  chevronDown: "M6 9l6 6 6-6",
  plus: "M12 5v14M5 12h14",
  people:
    "M16 19v-1.5a3.5 3.5 0 0 0-3.5-3.5h-5A3.5 3.5 0 0 0 4 17.5V19M10 10.5a3 3 0 1 0 0-6 3 3 0 0 0 0 6M20 19v-1.5a3.5 3.5 0 0 0-2.5-3.35M15.5 4.65a3 3 0 0 1 0 5.7",
  folder:
    "M3 7.5A1.5 1.5 0 0 1 4.5 6H9l2 2h8.5A1.5 1.5 0 0 1 21 9.5v8a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z",
  pencil: "M4 20h4L19 9a2.83 2.83 0 0 0-4-4L4 16zM13.5 6.5l4 4",
  bin: "M4 7h16M10 11v6M14 11v6M6 7l1 12a1.5 1.5 0 0 0 1.5 1.5h7A1.5 1.5 0 0 0 17 19l1-12M9 7V4.5h6V7",
  info: "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18M12 11v5M12 8h.01",
  noColor: "M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18M5.6 18.4 18.4 5.6",
  palette:
    "M12 21a9 9 0 1 1 9-9c0 2-1.5 3-3.5 3H16a2 2 0 0 0-1.5 3.3A1.6 1.6 0 0 1 12 21M7.5 11h.01M10 7.5h.01M14.5 7.5h.01",
  lines: "M4 6h16M4 10h16M4 14h16M4 18h16",
  wrap: "M4 6h16M4 12h13a3 3 0 0 1 0 6h-4M15 16l-2 2 2 2M4 18h5",
  arrowDown: "M12 4v14M6 12l6 6 6-6",
  eraser: "M7 20h13M4.5 14.5 14 5a2 2 0 0 1 2.8 0l2.2 2.2a2 2 0 0 1 0 2.8L11 18H7.5z",
  sparkles:
    "M12 3l1.8 5.2L19 10l-5.2 1.8L12 17l-1.8-5.2L5 10l5.2-1.8zM19 16l.8 2.2L22 19l-2.2.8L19 22l-.8-2.2L16 19l2.2-.8z",
  copy: "M9 9h10v11H9zM5 15V4h10",
  paste: "M9 4h6v3H9zM15 5h3v15H6V5h3",
  download: "M12 4v11M7 10l5 5 5-5M5 20h14",
  upload: "M12 20V9M7 14l5-5 5 5M5 4h14",
  user: "M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8M4.5 20a7.5 7.5 0 0 1 15 0",
  keyboard: "M3 6h18v12H3zM7 10h.01M11 10h.01M15 10h.01M7 14h10",
  star: "M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8L12 16.8l-5.2 2.8 1-5.8-4.3-4.1 5.9-.9z",
  close: "M6 6l12 12M18 6L6 18",
  chevronLeft: "M15 6l-6 6 6 6",
  chevronRight: "M9 6l6 6-6 6",
  flag: "M5 21V4M5 4h11l-2 4 2 4H5",
  repeat: "M17 2l3 3-3 3M4 11V9a4 4 0 0 1 4-4h12M7 22l-3-3 3-3M20 13v2a4 4 0 0 1-4 4H4",
  personPlus: "M2 21a7 7 0 0 1 14 0M19 8v6M16 11h6",
} as const;

const dot = (cx: number, cy: number, r = 1.8) => ({ circle: [cx, cy, r] as const });

const SYMBOLS: Readonly<Record<string, SymbolDrawing>> = {
  ...Object.fromEntries(
    Object.entries(STROKED).map(([name, path]): [string, SymbolDrawing] => [
      name,
      { look: "stroked", shapes: [{ path }] },
    ]),
  ),
  // The person's head is a circle.
  personPlus: { look: "stroked", shapes: [dot(9, 8, 4), { path: STROKED.personPlus }] },
  dots: { look: "filled", shapes: [dot(5, 12), dot(12, 12), dot(19, 12)] },
  grip: { look: "filled", shapes: [5, 12, 19].flatMap((y) => [dot(9, y), dot(15, y)]) },
  caret: { look: "filled", shapes: [{ path: "M7 10l5 5 5-5z" }] },
};

export type IconName = keyof typeof STROKED | "dots" | "grip" | "caret";

interface IconProps {
  readonly name: IconName;
  readonly size?: number;
  readonly class?: string;
}

let spriteInstalled = false;

export function Icon({ name, size = 16, class: className }: IconProps) {
  // The first icon drawn in a document puts the sprite into it.
  if (!spriteInstalled && typeof document !== "undefined" && document.body) {
    spriteInstalled = true;
    installIconSprite(SYMBOLS);
  }
  return (
    <svg width={size} height={size} class={className} aria-hidden="true">
      <use href={`#${symbolId(name)}`} />
    </svg>
  );
}
