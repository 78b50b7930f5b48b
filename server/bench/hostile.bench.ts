// Hostile input, long: many seeds of the stream the unit run tries once (tests/support/hostile.ts), each
// on a world of its own on one server. Prints the inputs tried and every failing seed with its replay.
//
//   npm run bench:hostile [-- --seeds N] [--from S] [--inputs M]

import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { runHostile } from "../tests/support/hostile.ts";
import { startServer } from "../tests/support/server.ts";

function option(name: string, fallback: number): number {
  const at = process.argv.indexOf(`--${name}`);
  const value = at >= 0 ? Number(process.argv[at + 1]) : fallback;
  if (!Number.isSafeInteger(value) || value < 0) throw new Error(`--${name} wants a whole number`);
  return value;
}

const dir = process.env["TASKLARK_BENCH_DIR"];
if (dir === undefined) throw new Error("run through bench/launch.mjs (npm run bench:hostile)");
process.env["TASKLARK_TEST_TLS_DIR"] = join(dir, "tls");

const seeds = option("seeds", 20);
const from = option("from", 1);
const inputs = option("inputs", 2_000);
const started = performance.now();
let tried = 0;
const answers: Record<string, number> = {};
const failures: string[] = [];
for (let seed = from; seed < from + seeds; seed += 1) {
  // A server per seed, so that a failure's replay starts from the same state.
  const server = await startServer({ settings: { logLevel: "warn" } });
  try {
    const result = await runHostile(server, seed, inputs);
    tried += result.tried;
    for (const [key, count] of Object.entries(result.answers)) answers[key] = (answers[key] ?? 0) + count;
    if (result.failure !== null) {
      failures.push(result.failure);
      console.log(
        `${result.failure}\n  replay: HOSTILE_SEED=${seed} HOSTILE_INPUTS=${result.tried} npx vitest run hostile`,
      );
    }
  } finally {
    await server.dispose();
  }
}
console.log(
  `hostile input: ${tried} inputs tried over ${seeds} seeds (${from}..${from + seeds - 1}), ` +
    `${failures.length} failing, ${((performance.now() - started) / 1000).toFixed(1)} s`,
);
const shown = Object.entries(answers).sort(([a], [b]) => a.localeCompare(b));
console.log(`answers: ${shown.map(([key, count]) => `${key}: ${count}`).join(", ")}`);
process.exitCode = failures.length === 0 ? 0 : 1;
