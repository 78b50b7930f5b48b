// Time from a keystroke in one main window to the text in another person's window, through the real
// sync server over HTTPS (each window the whole page with the real engine and hub client). One key at
// a time, each after the previous one has arrived; both times are read inside the pages from the one
// clock of this machine. Twice: a workspace of one to-do, and one of 2,000 to-dos, where it also counts
// the bytes both windows send and receive per keystroke, through a relay in front of the server.
// Prints median, p95 and max, and the bytes; asserts nothing about time.
// Run: TASKLARK_BENCH=1 TASKLARK_TEST_PORT=4420 npx playwright test tests/browser/sync-bench --workers 1
import { chromium, expect, test, type Browser } from "@playwright/test";
import { loadavg } from "node:os";
import { todo } from "./main-helpers";
import { MAIN_SYNC_ORIGIN, field, openWindow, person, share, tab, unsynced } from "./mainSync";
import { startSyncServer, type SyncServer } from "./syncServer";
import { benchTodos, typedId } from "./typingBench";
import { countWire, type WireCounter } from "./wireCounter";

test.skip(!process.env.TASKLARK_BENCH, "benchmark: set TASKLARK_BENCH=1");
test.setTimeout(600_000);

const KEYS = Number(process.env.TASKLARK_BENCH_KEYS ?? 40);
const BIG = 2000;

const quantile = (sorted: readonly number[], q: number) =>
  sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)] ?? NaN;

/** Until the relay has carried nothing for a second: the last answers and fetches are through. */
async function quiet(counter: WireCounter): Promise<void> {
  let last = -1;
  for (;;) {
    const { up, down } = counter.bytes();
    if (up + down === last) return;
    last = up + down;
    await new Promise((wait) => setTimeout(wait, 1000));
  }
}

async function typeAcross(
  browser: Browser,
  server: SyncServer,
  todos: unknown[],
  target: number,
  names: readonly [string, string],
  counter?: WireCounter,
): Promise<{ latencies: number[]; bytes?: { up: number; down: number } }> {
  const via = counter === undefined ? server : { ...server, url: counter.url };
  // A page of thousands of to-dos takes seconds to start and to share on a busy machine.
  const slow = todos.length > 100 ? 120_000 : undefined;
  const tag = String(Date.now());
  const bo = person(names[1], tag);
  const boPage = await openWindow(browser, via, bo, [{ name: "Bo's own", todos: [] }]);
  const annPage = await openWindow(browser, via, person(names[0], tag), [{ name: "Team", todos }], slow);
  try {
    await share(annPage, 0, [bo], slow);
    await expect(tab(boPage, 1)).toBeVisible({ timeout: slow });
    await tab(boPage, 1).click();
    await expect(field(boPage, target)).toBeAttached({ timeout: slow });
    await expect.poll(() => unsynced(annPage), { timeout: slow }).toBe(0);
    // Bo's page notes when each text first shows in the to-do's field.
    await boPage.evaluate((id) => {
      const seen = new Map<string, number>();
      (window as unknown as { __seen: Map<string, number> }).__seen = seen;
      const look = () => {
        const input = document.querySelector<HTMLInputElement | HTMLTextAreaElement>(
          `.todo-item[data-id="${id}"] :is(input, textarea)`,
        );
        if (input && !seen.has(input.value)) seen.set(input.value, Date.now());
        requestAnimationFrame(look);
      };
      look();
    }, target);
    await field(annPage, target).click();
    await annPage.keyboard.press("End");
    let text = await field(annPage, target).inputValue();
    if (counter !== undefined) await quiet(counter);
    const start = counter?.bytes();

    const latencies: number[] = [];
    for (let key = 0; key < KEYS; key += 1) {
      const letter = String.fromCharCode(97 + (key % 26));
      text += letter;
      const pressed = await annPage.evaluate(() => Date.now());
      await annPage.keyboard.press(letter);
      await expect(field(boPage, target)).toHaveValue(text, { timeout: slow });
      const shown = await boPage.evaluate(
        (wanted) => (window as unknown as { __seen: Map<string, number> }).__seen.get(wanted) ?? NaN,
        text,
      );
      latencies.push(shown - pressed);
    }
    if (counter === undefined || start === undefined) return { latencies };
    await quiet(counter);
    const end = counter.bytes();
    return { latencies, bytes: { up: end.up - start.up, down: end.down - start.down } };
  } finally {
    await annPage.context().close();
    await boPage.context().close();
  }
}

function printLatency(label: string, latencies: readonly number[]): void {
  const sorted = [...latencies].sort((a, b) => a - b);
  console.log(
    `keystroke → other window, ${label}, ${KEYS} keys: median ${quantile(sorted, 0.5)} ms, ` +
      `p95 ${quantile(sorted, 0.95)} ms, max ${sorted.at(-1)} ms (batching window 400 ms)`,
  );
}

test("keystroke in one window → text in the other", async () => {
  const server = await startSyncServer(MAIN_SYNC_ORIGIN);
  const counter = await countWire(server.url);
  const launch = test.info().project.use.launchOptions ?? {};
  const browser = await chromium.launch({ ...launch, args: [...(launch.args ?? []), server.trustFlag] });
  try {
    const small = await typeAcross(browser, server, [todo(1, "")], 1, ["Ann Archer", "Bo Baker"]);
    printLatency("1 to-do", small.latencies);
    const todos = benchTodos(BIG);
    const big = await typeAcross(browser, server, todos, typedId(todos), ["Cy Carter", "Di Dale"], counter);
    printLatency(`${BIG} to-dos`, big.latencies);
    const { up, down } = big.bytes ?? { up: NaN, down: NaN };
    console.log(
      `bytes on the wire per keystroke, ${BIG} to-dos, both windows: ${((up + down) / KEYS).toFixed(0)} ` +
        `(${(up / KEYS).toFixed(0)} sent to the server, ${(down / KEYS).toFixed(0)} received)`,
    );
    const [one, five] = loadavg();
    console.log(`load average ${one?.toFixed(1)} / ${five?.toFixed(1)}`);
  } finally {
    await browser.close();
    await counter.close();
    await server.dispose();
  }
});
