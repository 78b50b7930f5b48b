// Pasting thousands of lines into the main page: from "Paste from clipboard" to the dialog drawn, and
// from its confirm button to the list drawn with the new to-dos, as the main thread's busy time (from a
// browser trace) and as the time until the frame is drawn. It prints figures and asserts nothing about
// time. Run: TASKLARK_BENCH=1 npx playwright test tests/browser/paste-bench --workers 1 (after `npx vite build`)
// (TASKLARK_BENCH_LINES=6000,20000 by default).
import { expect, test } from "@playwright/test";
import type { Browser, Page } from "@playwright/test";
import { startMain, todo, waitShown } from "./main-helpers";
import { mainThreadBusy } from "./traceBusy";

test.skip(!process.env.TASKLARK_BENCH, "benchmark: set TASKLARK_BENCH=1");
test.setTimeout(600_000);

const LINES = (process.env.TASKLARK_BENCH_LINES ?? "6000,20000").split(",").map(Number);

/** Lines as people paste them: some nested, some with tokens. */
function clipboardText(lines: number): string {
  const out: string[] = [];
  for (let i = 0; i < lines; i += 1) {
    const indent = i % 5 === 0 ? "" : "    ".repeat(1 + (i % 2));
    out.push(`${indent}- line ${i}${i % 7 === 0 ? " #work !!" : ""}`);
  }
  return out.join("\n");
}

/** Runs `act`, then waits for `done` and one more frame; answers wall time and main-thread busy time. */
async function timed(page: Page, browser: Browser, act: () => Promise<void>, done: () => Promise<void>) {
  await browser.startTracing(page, { categories: ["devtools.timeline"] });
  const start = Date.now();
  await act();
  await done();
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  const wall = Date.now() - start;
  const trace = JSON.parse((await browser.stopTracing()).toString()) as Parameters<typeof mainThreadBusy>[0];
  return { wall, busy: mainThreadBusy(trace) };
}

for (const lines of LINES) {
  test(`paste of ${lines} lines`, async ({ page, browser }) => {
    await startMain(page, {
      storage: { workspaces: [{ name: "TODO", todos: [todo(1, "already here")] }], celebrations: false },
    });
    await waitShown(page);
    await page.evaluate((text) => {
      if (window.__tasklarkFake) window.__tasklarkFake.clipboard = text;
    }, clipboardText(lines));
    const dialog = await timed(
      page,
      browser,
      async () => {
        await page.getByRole("button", { name: "More options" }).click();
        await page.getByText("Paste from clipboard").click();
      },
      () =>
        expect(page.getByRole("button", { name: `Add ${lines} todos` })).toBeVisible({ timeout: 300_000 }),
    );
    const list = await timed(
      page,
      browser,
      () => page.locator("[role=dialog] button").last().click(),
      () =>
        expect
          .poll(() => page.evaluate(() => document.querySelectorAll("#todo-list .todo-item").length), {
            timeout: 300_000,
          })
          .toBe(lines + 1),
    );
    const load = (await import("node:fs")).readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3);
    console.log(
      `paste of ${lines} lines: to the dialog ${dialog.busy.toFixed(0)} ms of main thread (${dialog.wall} ms until drawn); ` +
        `confirm to the list drawn ${list.busy.toFixed(0)} ms of main thread (${list.wall} ms until drawn); ` +
        `load average ${load.join(" ")}`,
    );
  });
}
