// A short seeded run of hostile input at every REST call and the hub (npm run bench:hostile runs long
// ones). A failure names its seed and input; HOSTILE_SEED=S (and HOSTILE_INPUTS=N) replays it.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { runHostile } from "./support/hostile.ts";
import { startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

const SEED = Number(process.env["HOSTILE_SEED"] ?? 1);
const INPUTS = Number(process.env["HOSTILE_INPUTS"] ?? 400);

let server: TestServer;
beforeAll(async () => {
  server = await startServer({ settings: { logLevel: "warn" } });
});
afterAll(() => server.dispose());

describe("hostile input", () => {
  it(`never fails, leaks or changes another person's data (seed ${SEED})`, async () => {
    const result = await runHostile(server, SEED, INPUTS);
    console.log(
      `hostile input: ${result.tried} inputs tried (seed ${SEED}): ${JSON.stringify(result.answers)}`,
    );
    expect(
      result.failure,
      `replay: HOSTILE_SEED=${SEED} HOSTILE_INPUTS=${result.tried} npx vitest run hostile`,
    ).toBeNull();
    expect(result.tried).toBe(INPUTS);
  });
});
