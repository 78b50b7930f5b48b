// The server's start: CPU and wall time from spawning `node dist/main.js` to its "listening" line, over
// several starts one after another (each on a new data file). Restart tests pay this for every start.
//
//   npm run bench:start [-- --starts N]

import { readFileSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { startProcess } from "../tests/support/server.ts";
import { AUDIENCE, GROUP, ISSUER, makeSigner } from "../tests/support/tokens.ts";

const startsArg = process.argv.indexOf("--starts");
const STARTS = startsArg > 0 ? Number(process.argv[startsArg + 1]) : 10;
const dir = process.env["TASKLARK_BENCH_DIR"];
if (dir === undefined) throw new Error("run through bench/launch.mjs (npm run bench:start)");

const signer = await makeSigner();
const jwks = signer.writeJwks(dir);

function cpuSeconds(pid: number): number {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1]?.split(" ") ?? [];
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

const median = (values: number[]): number => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
};

const cpu: number[] = [];
const wall: number[] = [];
for (let n = 0; n < STARTS; n += 1) {
  const config = join(dir, `config-${n}.json`);
  writeFileSync(
    config,
    JSON.stringify({
      port: 0,
      tlsCert: join(dir, "tls/server.crt"),
      tlsKey: join(dir, "tls/server.key"),
      dataFile: join(dir, `start-${n}.sqlite`),
      issuer: ISSUER,
      audience: AUDIENCE,
      jwks,
      group: GROUP,
      signIn: { tenantId: "t", clientId: "c", scope: "s" },
      logLevel: "warn",
    }),
  );
  const begun = performance.now();
  const server = await startProcess(["--config", config]);
  wall.push(performance.now() - begun);
  cpu.push(cpuSeconds(server.pid) * 1000);
  await server.stop();
}
const range = (values: number[]) =>
  `median ${median(values).toFixed(0)} ms (${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)})`;
console.log(`tasklark-server start: ${STARTS} starts, spawn to "listening"`);
console.log(`CPU (user + system):  ${range(cpu)}`);
console.log(`wall time:            ${range(wall)}`);
console.log(`machine:              load average ${loadavg()[0]?.toFixed(1)}`);
