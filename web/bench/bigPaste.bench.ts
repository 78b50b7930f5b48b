// A 6,000-line paste into a shared workspace, with the real engines, client and hub client on the real
// server: prints, per run, the time from the paste until another member holds it whole.
// `--runs N` (default 3), `--lines L` (default 6000).

import "./viteDefines";
import { shareAmongThree, sharedOf } from "../src/sync/engine/testing/sharedTrio";
import { startLiveServer } from "../src/sync/engine/testing/liveServer";
import { runTrustingTestAuthority } from "../src/sync/engine/testing/testAuthority";
import { option } from "./seedOptions";

async function main(tlsDir: string): Promise<number> {
  const runs = Math.max(1, option("runs", 3));
  const count = option("lines", 6000);
  const server = await startLiveServer(tlsDir);
  process.once("SIGINT", () => void server.dispose().finally(() => process.exit(130)));
  const times: number[] = [];
  try {
    for (let run = 1; run <= runs; run += 1) {
      const { members, owner, id } = await shareAmongThree(server, 700_000 + run, {
        tag: `paste-${run}-${Date.now()}`,
      });
      const other = members[1];
      if (!other) throw new Error("no other member");
      const lines = Array.from({ length: count }, (_, n) => ({
        id: 2_000_000_000 + n,
        text: `line ${n + 1} of the pasted plan, with a few words on it`,
        done: false,
        subtodos: [],
      }));
      const index = owner.store.workspaces().findIndex((w) => w.shared?.id === id);
      owner.store.switchWorkspace(index);
      const started = performance.now();
      owner.store.appendTodos(lines);
      const whole = count + 3;
      for (;;) {
        if ((sharedOf(other, id)?.todos.length ?? 0) >= whole) break;
        if (performance.now() - started > 300_000) throw new Error("the paste did not arrive in 5 minutes");
        await new Promise((done) => setTimeout(done, 5));
      }
      const ms = performance.now() - started;
      times.push(ms);
      console.log(`run ${run}: ${count} lines held whole by the other member after ${Math.round(ms)} ms`);
      for (const member of members) member.engine.stop();
    }
  } finally {
    await server.dispose();
  }
  const sorted = [...times].sort((a, b) => a - b);
  console.log(
    `big paste: ${count} lines, ${runs} runs, paste → other member whole: median ${Math.round(sorted[Math.floor(runs / 2)] ?? 0)} ms, ` +
      `best ${Math.round(sorted[0] ?? 0)} ms, worst ${Math.round(sorted.at(-1) ?? 0)} ms`,
  );
  return 0;
}

await runTrustingTestAuthority(main);
