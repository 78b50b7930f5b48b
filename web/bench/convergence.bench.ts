// The convergence run over many seeds against one real sync server: prints how many diverged and how
// many lines of big pastes were lost, each divergent seed with what differed. `--seeds N` (default 200), `--from S` (first seed, default 1),
// `--seed S` replays one seed, `--rounds R` (default 30), `--parallel P` (seeds at once, default 4).
// `--instances N` runs N servers on one throw-away PostgreSQL with its bus, each engine on another.
// With CONVERGENCE_TRACE set, the trace of each seed that lost or diverged goes to a file in the temp folder.

import "./viteDefines";
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { runSeed, type RunResult } from "../src/sync/engine/testing/convergence";
import { startLiveCluster, startLiveServer } from "../src/sync/engine/testing/liveServer";
import { runTrustingTestAuthority } from "../src/sync/engine/testing/testAuthority";
import { option, seedRange } from "./seedOptions";

async function main(tlsDir: string): Promise<number> {
  const { from, count } = seedRange(200);
  const rounds = option("rounds", 30);
  const parallel = Math.max(1, option("parallel", 4));
  const instances = option("instances", 1);
  const server = instances > 1 ? await startLiveCluster(tlsDir, instances) : await startLiveServer(tlsDir);
  // Interrupted: the server goes too.
  for (const signal of ["SIGINT", "SIGTERM"] as const) {
    process.once(signal, () => void server.dispose().finally(() => process.exit(130)));
  }
  const started = performance.now();
  const results: RunResult[] = [];
  let next = from;
  const worker = async () => {
    while (next < from + count) {
      const seed = next++;
      const begun = performance.now();
      const result = await runSeed(server, seed, rounds);
      results.push({ ...result, trace: [] });
      if (result.trace.length > 0 && (result.divergent || result.lost > 0)) {
        const file = join(tmpdir(), `convergence-trace-${seed}.log`);
        writeFileSync(file, result.trace.join("\n") + "\n");
        console.log(`seed ${seed}: trace in ${file}`);
      }
      if (process.argv.includes("--progress")) {
        console.log(`seed ${seed}: ${Math.round(performance.now() - begun)} ms`);
      }
    }
  };
  try {
    await Promise.all(Array.from({ length: parallel }, worker));
  } finally {
    await server.dispose();
  }
  const bySeed = (a: RunResult, b: RunResult) => a.seed - b.seed;
  const divergent = results.filter((r) => r.divergent).sort(bySeed);
  for (const result of divergent)
    console.log(`divergent seed ${result.seed} (replay: --seed ${result.seed}):\n${result.detail}`);
  const losing = results.filter((r) => r.lost > 0).sort(bySeed);
  for (const result of losing)
    console.log(
      `seed ${result.seed} lost ${result.lost} of its pasted lines (replay: --seed ${result.seed})`,
    );
  const seconds = (performance.now() - started) / 1000;
  const actions = results.reduce((sum, r) => sum + r.actions, 0);
  const pasted = results.reduce((sum, r) => sum + r.pasted, 0);
  const lost = results.reduce((sum, r) => sum + r.lost, 0);
  console.log(
    `convergence: ${results.length} seeds (${from}..${from + count - 1}), ${rounds} rounds, 3 engines, ` +
      `${instances > 1 ? `${instances} instances on PostgreSQL, ` : ""}${actions} actions, ${divergent.length} divergent, ` +
      `${pasted} pasted lines, ${lost} lost, ${seconds.toFixed(1)} s`,
  );
  return divergent.length === 0 && losing.length === 0 ? 0 : 1;
}

await runTrustingTestAuthority(main);
