const PALETTE_SIZE = 12;

/** A palette slot chosen by a hash of the lower-cased name, so a tag keeps its colour everywhere. */
export function tagColor(name: string): string {
  let h = 0;
  // By code point: a character outside the BMP counts once, with its first UTF-16 code unit.
  for (const ch of name.toLowerCase()) {
    h = (Math.imul(h, 31) + ch.charCodeAt(0)) >>> 0;
  }
  return `var(--ws-${String(h % PALETTE_SIZE)})`;
}
