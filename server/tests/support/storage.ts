// Where a test server keeps its data: a SQLite file in its folder, or, in the run on PostgreSQL, a new
// database of the run's cluster. The settings go to every instance that shares the data.

import { join } from "node:path";
import { inject } from "vitest";
import { newDatabase } from "./postgres.ts";

/** The run's PostgreSQL socket folder; none outside a test run (the benchmarks start servers too). */
export function postgresSocket(): string | undefined {
  try {
    return inject("postgres");
  } catch {
    return undefined;
  }
}

export async function testStorage(dir: string): Promise<Record<string, unknown>> {
  const socketDir = postgresSocket();
  if (socketDir === undefined) return { dataFile: join(dir, "data.sqlite") };
  return { storage: "postgres", postgresUrl: await newDatabase(socketDir) };
}
