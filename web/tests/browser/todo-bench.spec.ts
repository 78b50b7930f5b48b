// Typing speed of the main page at 1,000 and 5,000 to-dos in one workspace, in that workspace's own view
// and in Show all (the same to-do, drawn among every workspace's), by the method of typingBench.ts:
// keystroke latency, main-thread cost, items drawn again.
// The own view's line ends with its medians over a floor made in the same run: the same DOM as static
// HTML with no script, typed into the same way. Show all's line ends with its medians over the own
// view's. It prints figures and asserts nothing about time.
// Run: TASKLARK_BENCH=1 TASKLARK_TEST_PORT=4410 npx playwright test tests/browser/todo-bench --workers 1
import { expect, test } from "@playwright/test";
import type { Browser, Page } from "@playwright/test";
import { fixture } from "./fixtures";
import { startMain, todo, waitShown } from "./main-helpers";
import { staticCopy } from "./staticDom";
import { KEYS, benchTodos, figures, measureTyping, median, typedId } from "./typingBench";
import type { TypingRun } from "./typingBench";

test.skip(!process.env.TASKLARK_BENCH, "benchmark: set TASKLARK_BENCH=1");
test.setTimeout(180_000);

async function measure(page: Page, browser: Browser, count: number, showAll: boolean): Promise<TypingRun> {
  const todos = benchTodos(count);
  const target = typedId(todos);
  await startMain(page, {
    url: fixture("main-app", "label=main"),
    storage: {
      workspaces: [
        { name: "TODO", todos, color: "#818cf8" },
        { name: "Home", todos: [todo(1, "elsewhere")] },
      ],
      currentWorkspaceIndex: showAll ? -1 : 0,
      celebrations: false,
    },
  });
  await waitShown(page);
  // The floor copies the whole list: the slices past the first screenful are drawn first.
  await expect(page.locator(".todo-rows-pending")).toHaveCount(0, { timeout: 60_000 });
  return measureTyping(page, browser, target);
}

/** The page's DOM as it is now, as static HTML in a fresh page, typed into the same way. */
async function measureFloor(page: Page, browser: Browser, target: number): Promise<TypingRun> {
  const html = await staticCopy(page);
  const floor = await page.context().newPage();
  await floor.setContent(html);
  const run = await measureTyping(floor, browser, target);
  await floor.close();
  return run;
}

const ratio = (a: number[], b: number[]) => (median(a) / median(b)).toFixed(2);

const print = (label: string, run: TypingRun, extra = "") =>
  console.log(
    `${label}: keystroke to frame ${figures(run.times)}; main-thread cost ${figures(run.busy)}; ` +
      `items drawn again per keystroke ${(run.renders / KEYS).toFixed(2)} (the edited item and its 2 ancestors = 3)${extra}`,
  );

// Each Show all run is set beside the own-view run of the same size, so they run in order in one worker.
test.describe.configure({ mode: "serial" });
const ownView = new Map<number, TypingRun>();

for (const count of [1000, 5000]) {
  test(`typing with ${count} to-dos in their workspace`, async ({ page, browser }) => {
    const run = await measure(page, browser, count, false);
    ownView.set(count, run);
    const floor = await measureFloor(page, browser, typedId(benchTodos(count)));
    print(
      `${count} to-dos, own view`,
      run,
      `; over the static DOM (latency ${figures(floor.times)}, cost ${figures(floor.busy)}): ` +
        `latency ${ratio(run.times, floor.times)}x, cost ${ratio(run.busy, floor.busy)}x`,
    );
  });

  test(`typing with ${count} to-dos in Show all`, async ({ page, browser }) => {
    const run = await measure(page, browser, count, true);
    const own = ownView.get(count);
    print(
      `${count} to-dos, Show all`,
      run,
      own
        ? `; over the own view: latency ${ratio(run.times, own.times)}x, cost ${ratio(run.busy, own.busy)}x`
        : "",
    );
  });
}
