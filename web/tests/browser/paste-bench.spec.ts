// Pasting thousands of lines into the main page: from "Paste from clipboard" to the dialog drawn, and
// from its confirm button to the list drawn with the new to-dos, as the main thread's time in long tasks
// (a browser trace of that much drawing costs more than the drawing) and as the time until the frame is
// drawn (for the list: until its first pasted to-dos are drawn, and until all of them are). It prints
// figures and asserts nothing about time.
// It also imports a file of to-dos (TASKLARK_BENCH_IMPORT=50000 by default) and starts the page with the
// same list, for the same figures.
// Run: TASKLARK_BENCH=1 npx playwright test tests/browser/paste-bench --workers 1 (after `npx vite build`;
// TASKLARK_BENCH_LINES=6000,20000 by default).
import { expect, test } from "@playwright/test";
import type { Page } from "@playwright/test";
import { startMain, todo, waitShown } from "./main-helpers";

test.skip(!process.env.TASKLARK_BENCH, "benchmark: set TASKLARK_BENCH=1");
test.setTimeout(600_000);

const LINES = (process.env.TASKLARK_BENCH_LINES ?? "6000,20000").split(",").map(Number);
const IMPORTED = Number(process.env.TASKLARK_BENCH_IMPORT ?? 50_000);

/** Lines as people paste them: some nested, some with tokens. */
function clipboardText(lines: number): string {
  const out: string[] = [];
  for (let i = 0; i < lines; i += 1) {
    const indent = i % 5 === 0 ? "" : "    ".repeat(1 + (i % 2));
    out.push(`${indent}- line ${i}${i % 7 === 0 ? " #work !!" : ""}`);
  }
  return out.join("\n");
}

/**
 * Runs `act`, then waits for `first` (when given) and `done` and one more frame; answers wall times and
 * long tasks' time.
 */
async function timed(
  page: Page,
  act: () => Promise<void>,
  done: () => Promise<void>,
  first?: () => Promise<void>,
) {
  await page.evaluate(() => {
    const state = window as unknown as { __longTasks: number; __observer?: PerformanceObserver };
    state.__longTasks = 0;
    state.__observer?.disconnect();
    state.__observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) state.__longTasks += entry.duration;
    });
    state.__observer.observe({ type: "longtask" });
  });
  const start = Date.now();
  await act();
  if (process.env.TASKLARK_BENCH_STEPS) console.log(`acted after ${Date.now() - start} ms`);
  await first?.();
  const firstWall = Date.now() - start;
  await done();
  if (process.env.TASKLARK_BENCH_STEPS) console.log(`done after ${Date.now() - start} ms`);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  const wall = Date.now() - start;
  // The observer reports a task after it ended.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
  const busy = await page.evaluate(() => (window as unknown as { __longTasks: number }).__longTasks);
  return { wall, firstWall, busy };
}

for (const lines of LINES) {
  test(`paste of ${lines} lines`, async ({ page }) => {
    await startMain(page, {
      storage: { workspaces: [{ name: "TODO", todos: [todo(1, "already here")] }], celebrations: false },
    });
    await waitShown(page);
    await page.evaluate((text) => {
      if (window.__tasklarkFake) window.__tasklarkFake.clipboard = text;
    }, clipboardText(lines));
    const dialog = await timed(
      page,
      async () => {
        await page.getByRole("button", { name: "More options" }).click();
        await page.getByText("Paste from clipboard").click();
      },
      () =>
        expect(page.getByRole("button", { name: `Add ${lines} todos` })).toBeVisible({ timeout: 300_000 }),
    );
    const list = await timed(
      page,
      // A click as the button gets it; Playwright's checks before a click of it take minutes here.
      () =>
        page.evaluate(() =>
          [...document.querySelectorAll<HTMLElement>("[role=dialog] button")].at(-1)?.click(),
        ),
      () =>
        page
          .waitForFunction(
            (count) => document.querySelectorAll("#todo-list .todo-item").length === count,
            lines + 1,
            {
              timeout: 300_000,
              polling: 100,
            },
          )
          .then(() => undefined),
      // The list draws the first screenful of a long paste at once and the rest in slices.
      () =>
        page
          .waitForFunction(() => document.querySelectorAll("#todo-list > .todo-item").length > 1, null, {
            timeout: 300_000,
            polling: "raf",
          })
          .then(() => undefined),
    );
    const load = (await import("node:fs")).readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3);
    console.log(
      `paste of ${lines} lines: to the dialog ${dialog.busy.toFixed(0)} ms of main thread in long tasks (${dialog.wall} ms until drawn); ` +
        `confirm to the list drawn ${list.busy.toFixed(0)} ms of main thread in long tasks (${list.firstWall} ms until the first pasted to-dos are drawn, ${list.wall} ms until all are); ` +
        `load average ${load.join(" ")}`,
    );
  });
}

/** Roots of five to-dos each, as the other benchmarks have them; every one drawn (none done). */
function importedTodos(total: number) {
  const roots = [];
  for (let r = 0; roots.length * 5 < total; r += 1) {
    const id = (r + 1) * 10;
    const leaf = (n: number, text: string) => ({ id: id + n, text, done: false, subtodos: [] });
    roots.push({
      ...leaf(0, `root ${r}`),
      tags: ["tag"],
      subtodos: [
        { ...leaf(1, `child ${r}.1`), subtodos: [leaf(4, `grandchild ${r}`)] },
        leaf(2, `child ${r}.2`),
        leaf(3, `child ${r}.3`),
      ],
    });
  }
  return roots;
}

const allDrawn = (page: Page, count: number) =>
  page
    .waitForFunction((n) => document.querySelectorAll("#todo-list .todo-item").length >= n, count, {
      timeout: 300_000,
      polling: 100,
    })
    .then(() => undefined);
const firstDrawn = (page: Page, text: string) =>
  page
    .waitForFunction(
      (t) => document.querySelector<HTMLInputElement>("#todo-list .todo-text")?.value === t,
      text,
      {
        timeout: 300_000,
        polling: "raf",
      },
    )
    .then(() => undefined);

test(`import of ${IMPORTED} to-dos, and a start with the same list`, async ({ page }) => {
  const workspaces = [{ name: "Imported", todos: importedTodos(IMPORTED) }];
  await startMain(page, {
    storage: { workspaces: [{ name: "TODO", todos: [todo(1, "already here")] }], celebrations: false },
  });
  await waitShown(page);
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "More options" }).click();
  await page.getByText("Import todos").click();
  const file = Buffer.from(JSON.stringify(workspaces));
  const question = await timed(
    page,
    async () => (await chooser).setFiles({ name: "big.json", mimeType: "application/json", buffer: file }),
    () => expect(page.getByRole("button", { name: "Replace" })).toBeVisible({ timeout: 300_000 }),
  );
  const imported = await timed(
    page,
    () =>
      page.evaluate(() =>
        [...document.querySelectorAll<HTMLElement>("[role=alertdialog] button")]
          .find((button) => button.textContent?.trim() === "Replace")
          ?.click(),
      ),
    () => allDrawn(page, IMPORTED),
    () => firstDrawn(page, "root 0"),
  );

  // The start counts its long tasks from the document's first script.
  const again = await page.context().newPage();
  await again.addInitScript(() => {
    const state = window as unknown as { __longTasks: number };
    state.__longTasks = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) state.__longTasks += entry.duration;
    }).observe({ type: "longtask", buffered: true });
  });
  const began = Date.now();
  await startMain(again, { storage: { workspaces, celebrations: false } });
  await waitShown(again, 300_000);
  await firstDrawn(again, "root 0");
  const startFirst = Date.now() - began;
  await allDrawn(again, IMPORTED);
  await again.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 100))));
  const start = {
    wall: Date.now() - began,
    firstWall: startFirst,
    busy: await again.evaluate(() => (window as unknown as { __longTasks: number }).__longTasks),
  };
  const load = (await import("node:fs")).readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3);
  console.log(
    `import of ${IMPORTED} to-dos: to the question ${question.busy.toFixed(0)} ms of main thread in long tasks; ` +
      `Replace to the list drawn ${imported.busy.toFixed(0)} ms of main thread in long tasks (${imported.firstWall} ms until the first imported to-dos are drawn, ${imported.wall} ms until all are); ` +
      `a start with the same list ${start.busy.toFixed(0)} ms (${start.firstWall} ms until the first are drawn, ${start.wall} ms until all are); ` +
      `load average ${load.join(" ")}`,
  );
});
