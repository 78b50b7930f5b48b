// The server SIGKILLed while three engines stream batches in, then started again (the benchmark command
// runs many more kills and seeds).
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startLiveServer, type LiveServer } from "./testing/liveServer";
import { runKills } from "./testing/serverKill";
import { TLS_DIR_VARIABLE } from "./testing/testAuthority";

const SEED = Number(process.env["SERVER_KILL_SEED"] ?? 1);

let server: LiveServer;

beforeAll(async () => {
  const dir = process.env[TLS_DIR_VARIABLE];
  if (dir === undefined) throw new Error("the test authority is made by testing/testAuthority.ts");
  server = await startLiveServer(dir);
});

afterAll(async () => {
  await server?.dispose();
});

describe("the server killed under three engines", () => {
  it(`keeps every answered batch, gets every other one sent again, and all end equal (seed ${SEED})`, async () => {
    const result = await runKills(server, SEED, 1);
    expect(result.answered).toBeGreaterThan(4);
    expect(result.detail, `replay: SERVER_KILL_SEED=${SEED} npx vitest run serverKill`).toBe("");
  }, 60_000);
});
