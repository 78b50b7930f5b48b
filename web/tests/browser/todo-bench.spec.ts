// Typing speed of the list at 1,000 and 5,000 to-dos: the time from a keystroke to the next frame and
// how many to-do items are drawn again for it. It prints figures and asserts nothing about time.
// Run: TASKLARK_BENCH=1 TASKLARK_TEST_PORT=4410 npx playwright test tests/browser/todo-bench
import { expect, test } from "@playwright/test";
import type { Todo } from "../../src/store/types";
import { openList, textField, todo } from "./fixtures/todo-helpers";

test.skip(!process.env.TASKLARK_BENCH, "benchmark: set TASKLARK_BENCH=1");
test.setTimeout(120_000);

/** Roots of five to-dos each (a root, three children, one grandchild); the edited one is a grandchild. */
function workspace(count: number): Todo[] {
  const roots: Todo[] = [];
  for (let r = 0; roots.length * 5 < count; r += 1) {
    const base = (r + 1) * 10;
    const grandchild = todo(base + 4, `grandchild ${r}`);
    roots.push(
      todo(base, `root ${r} #tag`, {
        priority: 2,
        subtodos: [
          todo(base + 1, `child ${r}.1`, { subtodos: [grandchild] }),
          todo(base + 2, `child ${r}.2`),
          todo(base + 3, `child ${r}.3`, { done: r % 2 === 0 }),
        ],
      }),
    );
  }
  return roots;
}

for (const count of [1000, 5000]) {
  test(`typing with ${count} to-dos`, async ({ page }) => {
    const todos = workspace(count);
    const target = (Math.floor(todos.length / 2) + 1) * 10 + 4;
    await openList(page, { workspaces: [{ name: "TODO", todos }], celebrations: false });
    await textField(page, target).click();
    await page.keyboard.press("End");
    await page.evaluate((id) => {
      const field = document.querySelector(`[data-id="${id}"] .todo-text`) as HTMLElement;
      const times: number[] = [];
      const scripts: number[] = [];
      Object.assign(window, { __keyTimes: times, __scriptTimes: scripts });
      field.addEventListener("keydown", () => {
        const start = performance.now();
        requestAnimationFrame(() => {
          times.push(performance.now() - start);
          scripts.push((window.__todoFixture?.lastCommit() ?? start) - start);
        });
      });
    }, target);
    // Warm up, then measure.
    await page.keyboard.type("warm");
    await page.evaluate(() => {
      const w = window as unknown as { __keyTimes: number[]; __scriptTimes: number[] };
      w.__keyTimes.length = 0;
      w.__scriptTimes.length = 0;
      window.__todoFixture?.resetItemRenders();
    });
    const keys = "abcdefghijklmnopqrstuvwxyz0123";
    await page.keyboard.type(keys);
    await page.waitForTimeout(100);
    const { times, scripts, renders } = await page.evaluate(() => {
      const w = window as unknown as { __keyTimes: number[]; __scriptTimes: number[] };
      return {
        times: w.__keyTimes.slice(),
        scripts: w.__scriptTimes.slice(),
        renders: window.__todoFixture?.itemRenders() ?? 0,
      };
    });
    const figures = (values: number[]) => {
      const sorted = [...values].sort((a, b) => a - b);
      const at = (q: number) =>
        sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]?.toFixed(1);
      return `median ${at(0.5)} ms, p90 ${at(0.9)} ms, max ${at(1)} ms`;
    };
    console.log(
      `${count} to-dos: keystroke to next frame ${figures(times)}; of it script (store, draw, commit) ${figures(scripts)}; ` +
        `items drawn again per keystroke ${(renders / keys.length).toFixed(2)} (the edited item and its 2 ancestors = 3)`,
    );
    expect(times).toHaveLength(keys.length);
  });
}
