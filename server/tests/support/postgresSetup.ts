// The run's PostgreSQL, started before the test workers and stopped after them.

import type { TestProject } from "vitest/node";
import { startPostgres } from "./postgres.ts";

declare module "vitest" {
  export interface ProvidedContext {
    /** The socket folder of the run's PostgreSQL; absent: the servers keep their data in SQLite. */
    postgres?: string;
  }
}

export default function setup(project: TestProject): () => void {
  const postgres = startPostgres();
  project.provide("postgres", postgres.socketDir);
  return () => postgres.stop();
}
