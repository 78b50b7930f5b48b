// npm run bench -- scale [--step-seconds N] [--members N] [--max-members N] [--pace S] [--processes N]
//   Members in workspaces of 5 (one put every S s on average, 2), each member of a workspace on another
//   instance, against one instance and against three with a Redis bus, on a throw-away PostgreSQL, step by step in one
//   run: members doubled until both pass a p95 of 100 ms from sending a batch to `changed` at the others.
//   The load runs in processes of its own (default: half the cores), so the figure is the servers'.

import { cpus, loadavg } from "node:os";
import { newDatabase, startPostgres } from "../tests/support/postgres.ts";
import { startRedis } from "../tests/support/redis.ts";
import { percentile, runLoad } from "./loadRun.ts";
import type { RunFigures, WorkspacePlan } from "./loadRun.ts";

const MEMBERS = 5;
const LIMIT_MS = 100;
const SIDES = [1, 3] as const;

type Option = (name: string, fallback: number) => number;

interface Step {
  readonly rate: number;
  readonly p95: number;
  readonly failed: string | null;
}

function plan(members: number, paceS: number): WorkspacePlan[] {
  return Array.from({ length: Math.ceil(members / MEMBERS) }, (_, w) => ({
    members: Array.from({ length: Math.min(MEMBERS, members - w * MEMBERS) }, () => ({
      pace: { kind: "random", meanMs: paceS * 1000 } as const,
      ops: 1,
    })),
  }));
}

const cell = (step: Step | undefined): string => {
  if (step === undefined) return "—".padStart(22);
  if (step.failed !== null) return `failed`.padStart(22);
  return `${step.rate.toFixed(0).padStart(9)}  ${step.p95.toFixed(1).padStart(9)} ms`;
};

export async function runScale(option: Option): Promise<boolean> {
  const seconds = option("step-seconds", 15);
  const first = option("members", 200);
  const maxMembers = option("max-members", 12_800);
  const pace = option("pace", 2);
  const processes = option("processes", Math.max(2, Math.floor(cpus().length / 2)));
  const redis = await startRedis();
  const postgres = startPostgres();
  let clean = true;
  console.log(
    `tasklark-server scale: members in workspaces of ${MEMBERS} (one put every ${pace} s on average), each ` +
      `member of a workspace on another instance; 1 instance, and 3 with a Redis bus, on a throw-away PostgreSQL; ` +
      `${seconds} s a step, ${processes} load processes`,
  );
  console.log(
    `members  ${"1 instance: batches/s  p95".padStart(22)}    ${"3 instances: batches/s  p95".padStart(22)}`,
  );
  const under = new Map<number, number>();
  const done = new Set<number>();
  try {
    for (let members = first; members <= maxMembers && done.size < SIDES.length; members *= 2) {
      const steps = new Map<number, Step>();
      for (const instances of SIDES) {
        if (done.has(instances)) continue;
        let run: RunFigures;
        try {
          run = await runLoad({
            workspaces: plan(members, pace),
            seconds,
            warmup: option("warmup", 5),
            threads: processes,
            processes: true,
            maxBatches: 2_000_000,
            instances,
            settings: {
              // The load comes from one address: no office's proxy, so its cap does not apply.
              maxConnectionsPerAddress: 100_000,
              storage: "postgres",
              postgresUrl: await newDatabase(postgres.socketDir),
              ...(instances > 1 ? { bus: "redis", redisUrl: redis.url } : {}),
            },
          });
        } catch (error) {
          steps.set(instances, { rate: NaN, p95: NaN, failed: (error as Error).message });
          console.log(
            `  ${instances} instance(s), ${members} members: the run failed: ${(error as Error).message}`,
          );
          done.add(instances);
          continue;
        }
        const step = {
          rate: run.accepted / run.elapsed,
          p95: percentile(run.sendToChanged, 95),
          failed: null,
        };
        steps.set(instances, step);
        const lost = run.missing + run.refused + run.unanswered;
        if (step.p95 > LIMIT_MS || run.unanswered > 0) done.add(instances);
        else {
          under.set(instances, members);
          if (lost > 0) clean = false;
        }
      }
      console.log(`${String(members).padStart(7)}  ${cell(steps.get(1))}    ${cell(steps.get(3))}`);
    }
  } finally {
    await redis.dispose();
    postgres.stop();
  }
  const one = under.get(1);
  const three = under.get(3);
  console.log(
    `p95 ≤ ${LIMIT_MS} ms up to: 1 instance ${one ?? "none"} members, 3 instances ${three ?? "none"} members` +
      (one !== undefined && three !== undefined ? ` (${(three / one).toFixed(1)}×)` : "") +
      (done.size < SIDES.length ? ` (raise --max-members: not every side passed ${LIMIT_MS} ms)` : ""),
  );
  console.log(`machine: ${cpus().length} cores, load average ${loadavg()[0]?.toFixed(1)} at the end`);
  return clean;
}
