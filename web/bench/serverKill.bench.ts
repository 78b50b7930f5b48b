// The server SIGKILLed again and again under three engines that keep typing, over several seeds (one
// server per seed): prints the to-dos typed, batches answered, batches cut by a kill, and each seed that
// lost or diverged. `--seeds N` (default 5), `--from S` (first seed, default 1), `--seed S` replays one
// seed, `--kills K` (kills per seed, default 10).

import "./viteDefines";
import { startLiveServer } from "../src/sync/engine/testing/liveServer";
import { runKills, type KillRunResult } from "../src/sync/engine/testing/serverKill";
import { runTrustingTestAuthority } from "../src/sync/engine/testing/testAuthority";
import { option, seedRange } from "./seedOptions";

async function main(tlsDir: string): Promise<number> {
  const { from, count } = seedRange(5);
  const kills = option("kills", 10);
  const started = performance.now();
  const results: KillRunResult[] = [];
  for (let seed = from; seed < from + count; seed += 1) {
    const server = await startLiveServer(tlsDir);
    const stop = () => void server.dispose().finally(() => process.exit(130));
    process.once("SIGINT", stop);
    try {
      const result = await runKills(server, seed, kills);
      results.push(result);
      console.log(
        `seed ${seed}: ${result.typed} to-dos typed, ${result.answered} batches answered, ` +
          `${result.cut} cut by ${result.kills} kills${result.detail === "" ? "" : ", FAILED"}`,
      );
    } finally {
      process.off("SIGINT", stop);
      await server.dispose();
    }
  }
  const failed = results.filter((r) => r.detail !== "");
  for (const result of failed)
    console.log(
      `failing seed ${result.seed} (replay: --seed ${result.seed} --kills ${kills}):\n${result.detail}`,
    );
  const sum = (pick: (r: KillRunResult) => number) => results.reduce((total, r) => total + pick(r), 0);
  console.log(
    `server kills: ${results.length} seeds (${from}..${from + count - 1}), ${sum((r) => r.kills)} kills, ` +
      `${sum((r) => r.typed)} to-dos typed, ${sum((r) => r.answered)} batches answered, ` +
      `${sum((r) => r.cut)} cut by a kill, ${failed.length} failing, ` +
      `${((performance.now() - started) / 1000).toFixed(1)} s`,
  );
  return failed.length === 0 ? 0 : 1;
}

await runTrustingTestAuthority(main);
