// A few seeds of the convergence run against the real server (the benchmark command runs hundreds).
import { describe, expect, it } from "vitest";
import { runSeed } from "./testing/convergence";
import { liveServerForFile } from "./testing/liveServerFile";

const SEEDS = (process.env["CONVERGENCE_SEEDS"] ?? "1,2,3").split(",").map(Number);
const ROUNDS = 30;

const server = liveServerForFile();

describe("three engines on one server", () => {
  it.each(SEEDS)(
    "converge on the server's copy, seed %i",
    async (seed) => {
      const result = await runSeed(server(), seed, ROUNDS);
      expect(result.actions).toBeGreaterThan(ROUNDS * 3);
      expect(
        result.detail,
        `seed ${seed} diverged (replay: CONVERGENCE_SEEDS=${seed} npx vitest run convergence)`,
      ).toBe("");
      expect(result.lost, `seed ${seed} lost pasted or queued lines`).toBe(0);
    },
    60_000,
  );
});
