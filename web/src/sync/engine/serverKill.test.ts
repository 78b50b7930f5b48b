// The server SIGKILLed while three engines stream batches in, then started again (the benchmark command
// runs many more kills and seeds).
import { describe, expect, it } from "vitest";
import { liveServerForFile } from "./testing/liveServerFile";
import { runKills } from "./testing/serverKill";

const SEED = Number(process.env["SERVER_KILL_SEED"] ?? 1);

const server = liveServerForFile();

describe("the server killed under three engines", () => {
  it(`keeps every answered batch, gets every other one sent again, and all end equal (seed ${SEED})`, async () => {
    const result = await runKills(server(), SEED, 1);
    expect(result.answered).toBeGreaterThan(4);
    expect(result.detail, `replay: SERVER_KILL_SEED=${SEED} npx vitest run serverKill`).toBe("");
  }, 60_000);
});
