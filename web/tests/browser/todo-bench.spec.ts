// Typing speed of the main page at 1,000 and 5,000 to-dos in one workspace, in that workspace's own view
// and in Show all (the same to-do, drawn among every workspace's). Keys are pressed one at a time, each
// after the previous one is on screen, and for each it prints:
// - latency: from the keydown to the end of the main thread's work for the next frame (script, style,
//   layout, paint), seen from the page;
// - cost: the main thread's busy time in that span, read from a browser trace (the latency less the
//   wait for the display's next frame);
// - how many to-do items were drawn again.
// Show all's line ends with its medians over the own view's. It prints figures and asserts nothing about time.
// Run: TASKLARK_BENCH=1 TASKLARK_TEST_PORT=4410 npx playwright test tests/browser/todo-bench --workers 1
import { expect, test } from "@playwright/test";
import type { Browser, Page } from "@playwright/test";
import { fixture } from "./fixtures";
import { startMain, todo, waitShown } from "./main-helpers";

test.skip(!process.env.TASKLARK_BENCH, "benchmark: set TASKLARK_BENCH=1");
test.setTimeout(180_000);

const KEYS = 60;

/** Roots of five to-dos each (a root, three children, one grandchild); the edited one is a grandchild. */
function workspace(count: number): ReturnType<typeof todo>[] {
  const roots: ReturnType<typeof todo>[] = [];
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

interface TraceEvent {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
  args?: { name?: string; data?: { type?: string } };
}

/** Per keydown: the renderer main thread's busy time from the keydown to the end of the next frame. */
function busyTimes(trace: TraceEvent[]): number[] {
  const main = trace.find(
    (e) => e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain",
  );
  if (!main) return [];
  const events = trace
    .filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === "X" && e.dur !== undefined)
    .sort((a, b) => a.ts - b.ts);
  const keydowns = events.filter((e) => e.name === "EventDispatch" && e.args?.data?.type === "keydown");
  const frameEnds = events.filter((e) => e.name === "Layerize").map((e) => e.ts + (e.dur ?? 0));
  return keydowns.flatMap((key) => {
    const end = frameEnds.find((t) => t > key.ts);
    if (end === undefined) return [];
    let busy = 0;
    let reached = key.ts;
    for (const e of events) {
      const from = Math.max(e.ts, reached);
      const to = Math.min(e.ts + (e.dur ?? 0), end);
      if (to > from) {
        busy += to - from;
        reached = to;
      }
    }
    return [busy / 1000];
  });
}

async function typeOneByOne(page: Page, count: number): Promise<void> {
  for (let i = 1; i <= count; i += 1) {
    await page.keyboard.press(String.fromCharCode(97 + (i % 26)));
    await page.waitForFunction(
      (n) => (window as unknown as { __keyTimes: number[] }).__keyTimes.length >= n,
      i,
    );
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;

function figures(values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]?.toFixed(1);
  return `median ${at(0.5)} ms, p90 ${at(0.9)} ms, max ${sorted.at(-1)?.toFixed(1)} ms`;
}

interface Run {
  readonly times: number[];
  readonly busy: number[];
  readonly renders: number;
}

async function measure(page: Page, browser: Browser, count: number, showAll: boolean): Promise<Run> {
  const todos = workspace(count);
  const target = (Math.floor(todos.length / 2) + 1) * 10 + 4;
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
  await page.locator(`[data-id="${target}"] > .todo-card .todo-text`).click();
  await page.keyboard.press("End");
  await page.evaluate((id) => {
    const field = document.querySelector(`[data-id="${id}"] .todo-text`) as HTMLElement;
    const times: number[] = [];
    Object.assign(window, { __keyTimes: times });
    field.addEventListener("keydown", () => {
      const start = performance.now();
      // A task queued from the frame callback runs once that frame's main-thread work is done.
      requestAnimationFrame(() => setTimeout(() => times.push(performance.now() - start), 0));
    });
  }, target);
  await typeOneByOne(page, 10);
  await page.evaluate(() => {
    (window as unknown as { __keyTimes: number[] }).__keyTimes.length = 0;
    window.__itemRenders?.reset();
  });
  await typeOneByOne(page, KEYS);
  const { times, renders } = await page.evaluate(() => ({
    times: (window as unknown as { __keyTimes: number[] }).__keyTimes.slice(),
    renders: window.__itemRenders?.count() ?? 0,
  }));
  expect(times).toHaveLength(KEYS);

  // The same again under a light trace, for the busy time.
  await page.evaluate(() => void ((window as unknown as { __keyTimes: number[] }).__keyTimes.length = 0));
  await browser.startTracing(page, { categories: ["devtools.timeline"] });
  await typeOneByOne(page, KEYS);
  const trace = JSON.parse((await browser.stopTracing()).toString()) as { traceEvents: TraceEvent[] };
  return { times, busy: busyTimes(trace.traceEvents), renders };
}

const print = (label: string, run: Run, extra = "") =>
  console.log(
    `${label}: keystroke to frame ${figures(run.times)}; main-thread cost ${figures(run.busy)}; ` +
      `items drawn again per keystroke ${(run.renders / KEYS).toFixed(2)} (the edited item and its 2 ancestors = 3)${extra}`,
  );

// Each Show all run is set beside the own-view run of the same size, so they run in order in one worker.
test.describe.configure({ mode: "serial" });
const ownView = new Map<number, Run>();

for (const count of [1000, 5000]) {
  test(`typing with ${count} to-dos in their workspace`, async ({ page, browser }) => {
    const run = await measure(page, browser, count, false);
    ownView.set(count, run);
    print(`${count} to-dos, own view`, run);
  });

  test(`typing with ${count} to-dos in Show all`, async ({ page, browser }) => {
    const run = await measure(page, browser, count, true);
    const own = ownView.get(count);
    const ratio = (a: number[], b: number[]) => (median(a) / median(b)).toFixed(2);
    print(
      `${count} to-dos, Show all`,
      run,
      own
        ? `; over the own view: latency ${ratio(run.times, own.times)}x, cost ${ratio(run.busy, own.busy)}x`
        : "",
    );
  });
}
