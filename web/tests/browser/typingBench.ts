// The typing benchmarks' method. Keys are pressed one at a time, each after the previous one is on
// screen, into the text of a to-do that has focus, and for each it measures:
// - latency: from the keydown to the end of the main thread's work for the next frame (script, style,
//   layout, paint), seen from the page;
// - cost: the main thread's busy time in that span, read from a browser trace (the latency less the
//   wait for the display's next frame);
// - how many to-do items were drawn again.
import { expect, type Browser, type Page } from "@playwright/test";
import { todo } from "./main-helpers";
import { busyBetween, mainThreadEvents } from "./traceBusy";
import type { TraceEvent } from "./traceBusy";

export const KEYS = 60;

/** Roots of five to-dos each (a root, three children, one grandchild); the edited one is a grandchild. */
export function benchTodos(count: number): ReturnType<typeof todo>[] {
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

/** The to-do typed into: the grandchild of the middle root. */
export const typedId = (todos: readonly unknown[]) => (Math.floor(todos.length / 2) + 1) * 10 + 4;

/** Per keydown: the renderer main thread's busy time from the keydown to the end of the next frame. */
function busyTimes(trace: { traceEvents: TraceEvent[] }): number[] {
  const events = mainThreadEvents(trace);
  const keydowns = events.filter((e) => e.name === "EventDispatch" && e.args?.data?.type === "keydown");
  const frameEnds = events.filter((e) => e.name === "Layerize").map((e) => e.ts + (e.dur ?? 0));
  return keydowns.flatMap((key) => {
    const end = frameEnds.find((t) => t > key.ts);
    return end === undefined ? [] : [busyBetween(events, key.ts, end)];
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

export const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;

export function figures(values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]?.toFixed(1);
  return `median ${at(0.5)} ms, p90 ${at(0.9)} ms, p95 ${at(0.95)} ms, max ${sorted.at(-1)?.toFixed(1)} ms`;
}

export interface TypingRun {
  readonly times: number[];
  readonly busy: number[];
  readonly renders: number;
}

/** Types into the to-do `target` (its text clicked, the caret at the end): 10 keys to warm up, then the runs. */
export async function measureTyping(page: Page, browser: Browser, target: number): Promise<TypingRun> {
  await page.locator(`[data-id="${target}"] > .todo-card .todo-text`).click();
  await page.keyboard.press("End");
  await page.evaluate((id) => {
    const field = document.querySelector(`[data-id="${id}"] .todo-text`) as HTMLElement;
    const times: number[] = [];
    const state = window as unknown as { __keyTimes: number[]; __keyListener?: () => void };
    // A second run on the same page replaces the first one's listener.
    if (state.__keyListener) field.removeEventListener("keydown", state.__keyListener);
    state.__keyTimes = times;
    state.__keyListener = () => {
      const start = performance.now();
      // A task queued from the frame callback runs once that frame's main-thread work is done.
      requestAnimationFrame(() => setTimeout(() => times.push(performance.now() - start), 0));
    };
    field.addEventListener("keydown", state.__keyListener);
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
  return { times, busy: busyTimes(trace), renders };
}
