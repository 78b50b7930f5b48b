// The contrast of every visible text in every theme, in the main window's states (each workspace
// colour as the current tab and the accent, every tag colour, the menus, the search, edit mode, a
// dialog) and in the quick-add, shortcuts and themes windows: each text at 4.5:1, large text at 3:1.
// One line per theme gives its worst text; `npm run contrast` prints them in theme order.
import { writeFileSync } from "node:fs";
import { expect, test, type Page } from "@playwright/test";
import { PALETTE, THEMES } from "../../src/appearance/themes";
import { tagColor } from "../../src/syntax/tagColor";
import type { Measurement, TextContrast } from "../contrast/measureTexts";
import { measureExpression } from "../contrast/bundle";
import { startMain, todo, waitShown } from "./main-helpers";

/** A tag name for each palette slot, so every slot is drawn as a tag. */
const TAGS = PALETTE.map((_, slot) => {
  for (let n = 0; ; n++) if (tagColor(`tag${n}`) === `var(--ws-${slot})`) return `tag${n}`;
});

const WORKSPACES = [
  {
    name: "Home",
    color: PALETTE[0],
    todos: [
      todo(1, "Water plants", { tags: TAGS.slice(0, 4), priority: 3, recur: "weekly" }),
      todo(2, "Call mum", {
        tags: TAGS.slice(4, 8),
        priority: 2,
        subtodos: [todo(3, "about Sunday", { priority: 1 }), todo(4, "flowers", { done: true })],
      }),
      todo(6, "Budget", { tags: TAGS.slice(8) }),
      // An empty field shows its placeholder, its only label.
      todo(7, ""),
      todo(5, "Paid rent", { done: true, tags: [TAGS[0]], recur: "monthly" }),
    ],
  },
  // One workspace per other palette colour, and one without a colour (the theme's accent).
  ...PALETTE.slice(1).map((color, i) => ({ name: `Slot ${i + 1}`, color, todos: [] })),
  { name: "Plain", todos: [] },
];

interface Row extends TextContrast {
  readonly window: string;
  readonly state: string;
}

async function measure(page: Page, window: string, state: string, rows: Row[]): Promise<void> {
  // Past the entrance animations, as the user sees the window a moment later.
  await page.evaluate(() =>
    document.getAnimations().forEach((animation) => {
      try {
        animation.finish();
      } catch {
        // an endless one
      }
    }),
  );
  const seen = (await page.evaluate(measureExpression())) as Measurement;
  expect(seen.texts.length, `texts measured in ${window}, ${state}`).toBeGreaterThan(2);
  rows.push(...seen.texts.map((text) => ({ ...text, window, state })));
}

const fails = (row: Row) => row.ratio < row.required;
const fixed = (ratio: number) => ratio.toFixed(2);

async function measureMain(page: Page, theme: string, rows: Row[]): Promise<void> {
  await startMain(page, {
    storage: { workspaces: WORKSPACES, currentWorkspaceIndex: 0, theme },
    reducedMotion: true,
  });
  await waitShown(page);
  await page
    .getByRole("button", { name: /Completed/ })
    .first()
    .click();
  await measure(page, "main", "list", rows);
  const current = () => page.evaluate(() => document.querySelector(".tab[aria-selected=true]")?.textContent);
  for (const workspace of WORKSPACES.slice(1)) {
    await page.keyboard.press("Control+Tab");
    await expect.poll(current).toContain(workspace.name);
    await measure(page, "main", workspace.name, rows);
  }
  await page.keyboard.press("Control+Tab");
  await expect.poll(current).toContain("Home");

  await page.keyboard.press("Control+f");
  await measure(page, "main", "search", rows);
  await page.keyboard.type(`#${TAGS[0] ?? ""}`);
  await measure(page, "main", "search results", rows);
  await page.keyboard.press("Escape");

  await page.keyboard.press("Control+e");
  await measure(page, "main", "edit mode", rows);
  await page.keyboard.press("Control+e");

  await page.locator("#ellipsis-menu-btn").click();
  await measure(page, "main", "options menu", rows);
  await page.keyboard.press("Escape");

  await page.getByTitle("More workspaces", { exact: true }).click();
  await measure(page, "main", "workspaces popover", rows);
  await page.keyboard.press("Escape");

  await page.locator('.tab[data-ws-index="0"]').dblclick();
  await expect(page.getByPlaceholder("Name")).toBeFocused();
  await measure(page, "main", "edit prompt", rows);
}

async function measureWindow(page: Page, label: string, theme: string, rows: Row[]): Promise<void> {
  await startMain(page, {
    label,
    storage: { workspaces: WORKSPACES, currentWorkspaceIndex: 0, theme },
    reducedMotion: true,
  });
  await page.waitForLoadState("networkidle");
  await expect(page.locator("#root[data-view]")).toHaveCount(1);
  await measure(page, label, "shown", rows);
}

for (const theme of THEMES) {
  test(`every text of ${theme.name} reaches its contrast`, async ({ page }) => {
    test.setTimeout(120_000);
    const rows: Row[] = [];
    await measureMain(page, theme.id, rows);
    for (const label of ["quickadd", "shortcuts", "themes"]) await measureWindow(page, label, theme.id, rows);

    // The worst text of each window, then every failing text once (its lowest ratio, and where).
    const worstOf = (window: string) =>
      rows.filter((row) => row.window === window).sort((a, b) => a.ratio - b.ratio)[0];
    const cells = ["main", "quickadd", "shortcuts", "themes"].map((window) => {
      const worst = worstOf(window);
      return `${window} ${worst ? fixed(worst.ratio) : "-"}`.padEnd(16);
    });
    const worst = [...rows].sort((a, b) => a.ratio - b.ratio)[0];
    const failing = new Map<string, Row>();
    for (const row of rows.filter(fails)) {
      const key = `${row.window} ${row.where} ${row.text}`;
      const known = failing.get(key);
      if (!known || row.ratio < known.ratio) failing.set(key, row);
    }
    const lines = [
      `${theme.name.padEnd(17)} ${cells.join("")} worst ${worst ? `${fixed(worst.ratio)} "${worst.text}"` : "-"}`,
      ...[...failing.values()].map(
        (row) =>
          `    ${fixed(row.ratio)} < ${row.required}  ${row.window}/${row.state}  "${row.text}"  ${row.colour} on ${row.background}  ${row.size}px ${row.weight}  ${row.where}${row.notes.length ? `  (${row.notes.join(", ")})` : ""}`,
      ),
    ];
    console.log(lines.join("\n"));
    writeFileSync(test.info().outputPath("texts.json"), JSON.stringify(rows));
    expect([...failing.keys()]).toEqual([]);
  });
}
