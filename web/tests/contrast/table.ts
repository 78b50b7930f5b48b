// The printed contrast table: a theme's worst text per window, then each failing text once.
import type { TextContrast } from "./measureTexts";

export interface Row extends TextContrast {
  readonly window: string;
  readonly state: string;
}

export const WINDOWS = ["main", "quickadd", "shortcuts", "themes"] as const;

const fixed = (ratio: number) => ratio.toFixed(2);

/** Every text under its ratio, once (its lowest ratio), keyed by window, place and text. */
export function failingTexts(rows: readonly Row[]): Map<string, Row> {
  const failing = new Map<string, Row>();
  for (const row of rows.filter((row) => row.ratio < row.required)) {
    const key = `${row.window} ${row.where} ${row.text}`;
    const known = failing.get(key);
    if (!known || row.ratio < known.ratio) failing.set(key, row);
  }
  return failing;
}

export function themeLines(themeName: string, rows: readonly Row[]): string[] {
  const lowest = (list: readonly Row[]) => [...list].sort((a, b) => a.ratio - b.ratio)[0];
  const cells = WINDOWS.map((window) => {
    const worst = lowest(rows.filter((row) => row.window === window));
    return `${window} ${worst ? fixed(worst.ratio) : "-"}`.padEnd(16);
  });
  const worst = lowest(rows);
  return [
    `${themeName.padEnd(17)} ${cells.join("")} worst ${worst ? `${fixed(worst.ratio)} "${worst.text}"` : "-"}`,
    ...[...failingTexts(rows).values()].map(
      (row) =>
        `    ${fixed(row.ratio)} < ${row.required}  ${row.window}/${row.state}  "${row.text}"  ` +
        `${row.colour} on ${row.background}  ${row.size}px ${row.weight}  ${row.where}` +
        (row.notes.length ? `  (${row.notes.join(", ")})` : ""),
    ),
  ];
}
