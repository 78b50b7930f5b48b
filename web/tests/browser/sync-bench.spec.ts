// Time from a keystroke in one main window to the text in another person's window, through the real
// sync server over HTTPS (each window the whole page with the real engine and hub client). One key at
// a time, each after the previous one has arrived; both times are read inside the pages from the one
// clock of this machine. Prints median, p95 and max; asserts nothing about time.
// Run: TASKLARK_BENCH=1 TASKLARK_TEST_PORT=4420 npx playwright test tests/browser/sync-bench --workers 1
import { chromium, expect, test } from "@playwright/test";
import { loadavg } from "node:os";
import { todo } from "./main-helpers";
import { MAIN_SYNC_ORIGIN, field, openWindow, person, share, tab } from "./mainSync";
import { startSyncServer } from "./syncServer";

test.skip(!process.env.TASKLARK_BENCH, "benchmark: set TASKLARK_BENCH=1");
test.setTimeout(300_000);

const KEYS = Number(process.env.TASKLARK_BENCH_KEYS ?? 40);

const quantile = (sorted: readonly number[], q: number) =>
  sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)] ?? NaN;

test("keystroke in one window → text in the other", async () => {
  const server = await startSyncServer(MAIN_SYNC_ORIGIN);
  const launch = test.info().project.use.launchOptions ?? {};
  const browser = await chromium.launch({ ...launch, args: [...(launch.args ?? []), server.trustFlag] });
  try {
    const tag = String(Date.now());
    const bo = person("Bo Baker", tag);
    const boPage = await openWindow(browser, server, bo, [{ name: "Bo's own", todos: [] }]);
    const annPage = await openWindow(browser, server, person("Ann Archer", tag), [
      { name: "Team", todos: [todo(1, "")] },
    ]);
    await share(annPage, 0, [bo]);
    await expect(tab(boPage, 1)).toBeVisible();
    await tab(boPage, 1).click();
    await expect(field(boPage, 1)).toHaveValue("");
    // Bo's page notes when each text first shows in the to-do's field.
    await boPage.evaluate(() => {
      const seen = new Map<string, number>();
      (window as unknown as { __seen: Map<string, number> }).__seen = seen;
      const look = () => {
        const input = document.querySelector<HTMLInputElement | HTMLTextAreaElement>(
          '.todo-item[data-id="1"] :is(input, textarea)',
        );
        if (input && !seen.has(input.value)) seen.set(input.value, Date.now());
        requestAnimationFrame(look);
      };
      look();
    });
    await field(annPage, 1).click();

    const latencies: number[] = [];
    let text = "";
    for (let key = 0; key < KEYS; key += 1) {
      const letter = String.fromCharCode(97 + (key % 26));
      text += letter;
      const pressed = await annPage.evaluate(() => Date.now());
      await annPage.keyboard.press(letter);
      await expect(field(boPage, 1)).toHaveValue(text);
      const shown = await boPage.evaluate(
        (wanted) => (window as unknown as { __seen: Map<string, number> }).__seen.get(wanted) ?? NaN,
        text,
      );
      latencies.push(shown - pressed);
    }
    const sorted = [...latencies].sort((a, b) => a - b);
    const [one, five] = loadavg();
    console.log(
      `keystroke → other window, ${KEYS} keys: median ${quantile(sorted, 0.5)} ms, p95 ${quantile(sorted, 0.95)} ms, ` +
        `max ${sorted.at(-1)} ms (batching window 400 ms); load average ${one?.toFixed(1)} / ${five?.toFixed(1)}`,
    );
  } finally {
    await browser.close();
    await server.dispose();
  }
});
