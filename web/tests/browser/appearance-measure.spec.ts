// Every theme at Normal and Compact in the main window, measured rather than compared by pixels: the
// text size and the check circle against the middle of its text line, one printed line per theme.
import { expect, test, type Page } from "@playwright/test";
import { THEMES } from "../../src/appearance/themes";
import { sizeProblems, TEXT_SIZES_EXPRESSION, type TextSizes } from "../contrast/textSizes";
import { startMain, todo, waitShown } from "./main-helpers";

const WORKSPACES = [
  {
    name: "Home",
    color: "#f87171",
    todos: [
      todo(1, "Water plants", { tags: ["garden"], priority: 2, recur: "weekly" }),
      todo(2, "Call mum", { subtodos: [todo(3, "about Sunday"), todo(4, "flowers", { done: true })] }),
      todo(5, "Paid rent", { done: true }),
    ],
  },
  { name: "Work", todos: [todo(10, "Budget")] },
];

const measure = (page: Page) => page.evaluate(TEXT_SIZES_EXPRESSION) as Promise<TextSizes>;

for (const [densityName, density] of [
  ["Normal", 0],
  ["Compact", 4],
] as const) {
  test(`every theme at ${densityName}: text size, circles on the text line`, async ({ page }) => {
    test.setTimeout(120_000);
    const table: string[] = [];
    const problems: string[] = [];
    let firstHeight: number | undefined;
    for (const theme of THEMES) {
      await startMain(page, {
        storage: {
          workspaces: WORKSPACES,
          currentWorkspaceIndex: 0,
          theme: theme.id,
          density: String(density),
        },
        reducedMotion: true,
      });
      await waitShown(page);
      expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe(theme.id);
      // The Completed group open, so its to-dos are measured too.
      await page
        .getByRole("button", { name: /Completed/ })
        .first()
        .click();
      await page.locator(".todo-item:not(:has(.todo-item)) input.todo-text").first().focus();
      await page.screenshot({ path: test.info().outputPath(`${theme.id}-${densityName}.png`) });
      const m = await measure(page);
      table.push(
        `${theme.name.padEnd(18)} ${densityName.padEnd(8)} text ${m.textFont.padEnd(5)} drawn ${m.sampleHeight} px  circle ${m.offsets.join("/")} px`,
      );
      firstHeight ??= m.sampleHeight;
      problems.push(...sizeProblems(theme.id, density, m, firstHeight, 0.5));
    }
    console.log(`\n${table.join("\n")}`);
    expect(problems).toEqual([]);
  });
}
