// The contrast of every visible text in every theme, in the main window's states (each workspace
// colour as the current tab and the accent, every tag colour, the menus, the search, edit mode, a
// dialog) and in the quick-add, shortcuts and themes windows: each text at 4.5:1, large text at 3:1.
// One line per theme gives its worst text; `npm run contrast` prints them in theme order.
import { writeFileSync } from "node:fs";
import { expect, test, type Page } from "@playwright/test";
import { THEMES } from "../../src/appearance/themes";
import type { Measurement } from "../contrast/measureTexts";
import { measureExpression } from "../contrast/bundle";
import { CONTRAST_WORKSPACES as WORKSPACES, TAGS } from "../contrast/fixture";
import { failingTexts, themeLines, WINDOWS, type Row } from "../contrast/table";
import { startMain, waitShown } from "./main-helpers";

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
    for (const label of WINDOWS.slice(1)) await measureWindow(page, label, theme.id, rows);

    console.log(themeLines(theme.name, rows).join("\n"));
    writeFileSync(test.info().outputPath("texts.json"), JSON.stringify(rows));
    expect([...failingTexts(rows).keys()]).toEqual([]);
  });
}
