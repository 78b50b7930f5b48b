// Every theme at Normal and Compact in the main window, measured rather than compared by pixels: the
// text size and the check circle against the middle of its text line, one printed line per theme.
import { expect, test, type Page } from "@playwright/test";
import { THEMES } from "../../src/appearance/themes";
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

interface Measures {
  readonly rootFont: string;
  readonly textFont: string;
  /** The drawn height of a text run (the tab's name): what a smaller face or size shows first. */
  readonly sampleHeight: number;
  /** Circle centre below the text line's centre, px, per single-line card. */
  readonly offsets: readonly number[];
}

async function measure(page: Page): Promise<Measures> {
  return page.evaluate(() => {
    const offsets = [...document.querySelectorAll(".todo-card")].flatMap((card) => {
      const check = card.querySelector(":scope > .check-btn .check")?.getBoundingClientRect();
      const field = card.querySelector(":scope > input.todo-text");
      if (!check || !(field instanceof HTMLInputElement)) return [];
      const box = field.getBoundingClientRect();
      const style = getComputedStyle(field);
      const top = box.top + parseFloat(style.paddingTop) + parseFloat(style.borderTopWidth);
      const inner = box.height - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      return [Math.round((check.top + check.height / 2 - (top + inner / 2)) * 10) / 10];
    });
    const text = document.querySelector(".todo-text");
    const range = document.createRange();
    const name = document.querySelector(".tab span");
    if (name) range.selectNodeContents(name);
    return {
      sampleHeight: Math.round(range.getBoundingClientRect().height * 10) / 10,
      rootFont: getComputedStyle(document.documentElement).fontSize,
      textFont: text ? getComputedStyle(text).fontSize : "",
      offsets,
    };
  });
}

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
      if (m.sampleHeight < firstHeight - 0.5)
        problems.push(
          `${theme.id}: a tab's name drawn ${m.sampleHeight} px high, ${firstHeight} px in the first theme`,
        );
      if (m.rootFont !== "16px") problems.push(`${theme.id}: root font ${m.rootFont}`);
      if (m.textFont !== (density === 0 ? "14px" : "13px")) problems.push(`${theme.id}: text ${m.textFont}`);
      for (const offset of m.offsets)
        if (Math.abs(offset) > 0.5) problems.push(`${theme.id}: circle ${offset} px off the text line`);
    }
    console.log(`\n${table.join("\n")}`);
    expect(problems).toEqual([]);
  });
}
