// Pasting thousands of lines into the main page: from "Paste from clipboard" to the dialog drawn, and
// from its confirm button to the list drawn with the new to-dos, as the main thread's time in long tasks
// (a browser trace of that much drawing costs more than the drawing) and as the time until the frame is
// drawn (for the list: until its first pasted to-dos are drawn, and until those its view needs are). It prints
// figures and asserts nothing about time.
// It also imports files of to-dos (TASKLARK_BENCH_IMPORT=10000,20000,50000 by default) and starts the
// page with the same list, for the same figures: the list draws the blocks its view needs and the rest
// as a scroll brings them near. TASKLARK_BENCH_PROFILE=cpu (or trace) prints where the import's time goes.
// Run: TASKLARK_BENCH=1 npx playwright test tests/browser/paste-bench --workers 1 (after `npx vite build`;
// TASKLARK_BENCH_LINES=6000,20000 by default).
import { writeFileSync } from "node:fs";
import { expect, test } from "@playwright/test";
import type { Page } from "@playwright/test";
import { startMain, todo, waitShown } from "./main-helpers";
import { mainThreadEvents } from "./traceBusy";
import type { TraceEvent } from "./traceBusy";

test.skip(!process.env.TASKLARK_BENCH, "benchmark: set TASKLARK_BENCH=1");
test.setTimeout(600_000);

const sizes = (value: string) => value.split(",").filter(Boolean).map(Number);
const LINES = sizes(process.env.TASKLARK_BENCH_LINES ?? "6000,20000");
const IMPORTS = sizes(process.env.TASKLARK_BENCH_IMPORT ?? "10000,20000,50000");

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
      () => drawnAhead(page),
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
        `confirm to the list drawn ${list.busy.toFixed(0)} ms of main thread in long tasks (${list.firstWall} ms until the first pasted to-dos are drawn, ${list.wall} ms until the view's are, ${await drawnCount(page)} drawn); ` +
        `load average ${load.join(" ")}`,
    );
  });
}

/**
 * With TASKLARK_BENCH_PROFILE set, records a CPU profile of the page until the answered function is
 * called, which prints the functions that took the most time of their own.
 */
async function startProfile(page: Page): Promise<(() => Promise<void>) | undefined> {
  if (process.env.TASKLARK_BENCH_PROFILE === "trace") return startTrace(page);
  if (!process.env.TASKLARK_BENCH_PROFILE) return undefined;
  const session = await page.context().newCDPSession(page);
  await session.send("Profiler.enable");
  await session.send("Profiler.setSamplingInterval", { interval: 1000 });
  await session.send("Profiler.start");
  return async () => {
    const { profile } = await session.send("Profiler.stop");
    const byNode = new Map(profile.nodes.map((node) => [node.id, node]));
    const self = new Map<string, number>();
    const deltas = profile.timeDeltas ?? [];
    (profile.samples ?? []).forEach((id, i) => {
      const frame = byNode.get(id)?.callFrame;
      const name = `${frame?.functionName || "(anonymous)"} ${frame?.url.split("/").pop()}:${frame?.lineNumber}`;
      self.set(name, (self.get(name) ?? 0) + (deltas[i] ?? 0) / 1000);
    });
    const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 15);
    console.log(top.map(([name, ms]) => `${ms.toFixed(0).padStart(7)} ms ${name}`).join("\n"));
  };
}

/** The same as a browser trace: the renderer main thread's time by kind of event (nested ones too). */
async function startTrace(page: Page): Promise<() => Promise<void>> {
  const browser = page.context().browser();
  if (!browser) throw new Error("no browser to trace");
  await browser.startTracing(page, { categories: ["devtools.timeline"] });
  return async () => {
    const trace = JSON.parse((await browser.stopTracing()).toString()) as { traceEvents: TraceEvent[] };
    const byName = new Map<string, { ms: number; count: number }>();
    for (const event of mainThreadEvents(trace)) {
      const kind = byName.get(event.name) ?? { ms: 0, count: 0 };
      kind.ms += (event.dur ?? 0) / 1000;
      kind.count += 1;
      byName.set(event.name, kind);
    }
    const top = [...byName].sort((a, b) => b[1].ms - a[1].ms).slice(0, 12);
    console.log(top.map(([name, k]) => `${k.ms.toFixed(0).padStart(7)} ms ${k.count}x ${name}`).join("\n"));
  };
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

/**
 * Until the list has drawn what its view needs: the room of the blocks not drawn yet (if any) lies more
 * than two heights of the list below the view, and no slice came in a quarter of a second.
 */
const drawnAhead = async (page: Page) => {
  await page.waitForFunction(
    () => {
      const list = document.querySelector("#todo-list");
      const pending = document.querySelector(".todo-rows-pending");
      if (!list) return false;
      const view = list.getBoundingClientRect();
      return !pending || pending.getBoundingClientRect().top > view.bottom + 2 * view.height;
    },
    null,
    { timeout: 300_000, polling: 100 },
  );
  const count = () => page.evaluate(() => document.querySelectorAll("#todo-list .todo-item").length);
  for (let before = -1, now = await count(); now !== before; before = now, now = await count())
    await page.waitForTimeout(250);
};
const drawnCount = (page: Page) =>
  page.evaluate(() => document.querySelectorAll("#todo-list .todo-item").length);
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

for (const IMPORTED of IMPORTS)
  test(`import of ${IMPORTED} to-dos, and a start with the same list`, async ({ page }, testInfo) => {
    const workspaces = [{ name: "Imported", todos: importedTodos(IMPORTED) }];
    await startMain(page, {
      storage: { workspaces: [{ name: "TODO", todos: [todo(1, "already here")] }], celebrations: false },
    });
    await waitShown(page);
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("button", { name: "More options" }).click();
    await page.getByText("Import todos").click();
    // From a file on disk: a buffer would reach the page as base64 decoded on its main thread.
    const file = testInfo.outputPath("big.json");
    writeFileSync(file, JSON.stringify(workspaces));
    const asked = await startProfile(page);
    const question = await timed(
      page,
      async () => (await chooser).setFiles(file),
      () => expect(page.getByRole("button", { name: "Replace" })).toBeVisible({ timeout: 300_000 }),
    );
    await asked?.();
    const profile = await startProfile(page);
    const imported = await timed(
      page,
      () =>
        page.evaluate(() =>
          [...document.querySelectorAll<HTMLElement>("[role=alertdialog] button")]
            .find((button) => button.textContent?.trim() === "Replace")
            ?.click(),
        ),
      () => drawnAhead(page),
      () => firstDrawn(page, "root 0"),
    );
    await profile?.();
    const drawnAfterImport = await drawnCount(page);

    // The start counts its long tasks from the document's first script.
    const again = await page.context().newPage();
    await again.addInitScript(() => {
      const state = window as unknown as { __longTasks: number };
      state.__longTasks = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) state.__longTasks += entry.duration;
      }).observe({ type: "longtask", buffered: true });
    });
    const starting = await startProfile(again);
    const began = Date.now();
    await startMain(again, { storage: { workspaces, celebrations: false } });
    await waitShown(again, 300_000);
    await firstDrawn(again, "root 0");
    const startFirst = Date.now() - began;
    await drawnAhead(again);
    await starting?.();
    await again.evaluate(
      () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 100))),
    );
    const start = {
      wall: Date.now() - began,
      firstWall: startFirst,
      busy: await again.evaluate(() => (window as unknown as { __longTasks: number }).__longTasks),
    };
    const load = (await import("node:fs")).readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3);
    console.log(
      `import of ${IMPORTED} to-dos: to the question ${question.busy.toFixed(0)} ms of main thread in long tasks; ` +
        `Replace to the list drawn ${imported.busy.toFixed(0)} ms of main thread in long tasks (${imported.firstWall} ms until the first imported to-dos are drawn, ${imported.wall} ms until the view's are, ${drawnAfterImport} to-dos drawn); ` +
        `a start with the same list ${start.busy.toFixed(0)} ms (${start.firstWall} ms until the first are drawn, ${start.wall} ms until the view's are); ` +
        `load average ${load.join(" ")}`,
    );
  });
