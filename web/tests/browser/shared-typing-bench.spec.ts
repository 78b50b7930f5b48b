// Typing in a workspace of 2,000 to-dos while a colleague's edits stream in: the whole main page with the
// real sync engine against the real server, by the typing benchmarks' method (typingBench.ts). The same
// window types three times into the same to-do: while the workspace is still its own (no sync), once it
// is shared (quiet), and while another member sends a batch every 200 ms (a put of a root's text, from
// Node over REST, one batch in flight). Prints each line and the last one's medians over the first's;
// asserts nothing about time.
// Run: TASKLARK_BENCH=1 TASKLARK_TEST_PORT=4451 npx playwright test tests/browser/shared-typing-bench --workers 1
// TASKLARK_BENCH_TODOS and TASKLARK_BENCH_REMOTE_MS change the size and the remote pace.
import { chromium, expect, test } from "@playwright/test";
import { request } from "node:https";
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";
import { MAIN_SYNC_ORIGIN, openWindow, person, share, unsynced } from "./mainSync";
import { startSyncServer } from "./syncServer";
import type { SyncServer } from "./syncServer";
import { KEYS, benchTodos, figures, measureTyping, median, typedId } from "./typingBench";
import type { TypingRun } from "./typingBench";

test.skip(!process.env.TASKLARK_BENCH, "benchmark: set TASKLARK_BENCH=1");
test.setTimeout(300_000);

const TODOS = Number(process.env.TASKLARK_BENCH_TODOS ?? 2000);
const REMOTE_MS = Number(process.env.TASKLARK_BENCH_REMOTE_MS ?? 200);

/** A REST call to the server from Node, trusting the run's test authority. */
function api(server: SyncServer, token: string, method: string, path: string, body?: unknown) {
  const ca = readFileSync(server.caFile);
  return new Promise<{ status: number; body: unknown }>((resolve, reject) => {
    const sent = request(
      `${server.url}/api${path}`,
      { method, ca, headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" } },
      (response) => {
        let text = "";
        response.on("data", (chunk: Buffer) => (text += chunk.toString()));
        response.on("end", () =>
          resolve({ status: response.statusCode ?? 0, body: text === "" ? undefined : JSON.parse(text) }),
        );
      },
    );
    sent.on("error", reject);
    sent.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

test(`typing in ${TODOS} shared to-dos with a remote batch every ${REMOTE_MS} ms`, async () => {
  const server = await startSyncServer(MAIN_SYNC_ORIGIN);
  const launch = test.info().project.use.launchOptions ?? {};
  const browser = await chromium.launch({ ...launch, args: [...(launch.args ?? []), server.trustFlag] });
  try {
    const tag = String(Date.now());
    const ann = person("Ann Archer", tag);
    const bo = person("Bo Baker", tag);
    const boToken = server.signer.token(bo.id, bo.name);
    // Bo has used sharing once, so Ann can pick him.
    expect((await api(server, boToken, "GET", "/state")).status).toBe(200);
    const todos = benchTodos(TODOS);
    const target = typedId(todos);
    const page = await openWindow(browser, server, ann, [{ name: "Team", todos, color: "#818cf8" }]);
    const runs: [string, TypingRun][] = [];

    runs.push(["own workspace, no sync", await measureTyping(page, browser, target)]);

    await share(page, 0, [bo]);
    await expect.poll(() => unsynced(page)).toBe(0);
    const state = await api(server, boToken, "GET", "/state");
    const workspace = (state.body as { workspaces: { id: string }[] }).workspaces[0]?.id;
    expect(workspace).toBeDefined();
    runs.push(["shared, quiet", await measureTyping(page, browser, target)]);

    // Bo edits the roots' texts in turn (never the typed to-do's branch), one batch in flight.
    const roots = todos.map((root) => root.id).filter((id) => id !== target - 4);
    let sending = true;
    let sent = 0;
    let last = { id: 0, text: "" };
    const writer = (async () => {
      let due = Date.now();
      while (sending) {
        await new Promise((resolve) => setTimeout(resolve, Math.max(0, due - Date.now())));
        due += REMOTE_MS;
        const id = roots[sent % roots.length] as number;
        const text = `remote edit ${sent}`;
        const answer = await api(server, boToken, "POST", `/workspaces/${workspace}/ops`, {
          ops: [{ type: "put", id, parentId: null, fields: { text } }],
        });
        expect(answer.status).toBe(200);
        sent += 1;
        last = { id, text };
        due = Math.max(due, Date.now());
      }
    })();
    const before = sent;
    const busy = await measureTyping(page, browser, target);
    const during = sent - before;
    sending = false;
    await writer;
    runs.push([`shared, a remote batch every ${REMOTE_MS} ms`, busy]);
    // The window has every remote batch: the last one's text is in its store.
    await expect
      .poll(() =>
        page.evaluate(
          (id) => window.__store?.getState().workspaces[0]?.todos.find((root) => root.id === id)?.text,
          last.id,
        ),
      )
      .toBe(last.text);

    const [one, five] = loadavg();
    console.log(
      `typing in ${TODOS} to-dos (${KEYS} keys a run), load average ${one?.toFixed(1)} / ${five?.toFixed(1)}:`,
    );
    for (const [label, run] of runs) {
      console.log(
        `  ${label}: keystroke to frame ${figures(run.times)}; main-thread cost ${figures(run.busy)}; ` +
          `items drawn again per keystroke ${(run.renders / KEYS).toFixed(2)}`,
      );
    }
    const own = runs[0]?.[1] as TypingRun;
    const ratio = (a: number[], b: number[]) => (median(a) / median(b)).toFixed(2);
    console.log(
      `  with remote batches over no sync: latency ${ratio(busy.times, own.times)}x, cost ${ratio(busy.busy, own.busy)}x; ` +
        `${during} remote batches while typing`,
    );
  } finally {
    await browser.close();
    await server.dispose();
  }
});
