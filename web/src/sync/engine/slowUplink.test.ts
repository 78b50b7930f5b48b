// A slow uplink, with the real engines, client and hub client on the real server behind a throttled
// relay: a full batch that cannot go up within its time limit is not sent again unchanged for ever. The
// next tries carry less until one gets through, and until then the status says the changes are not
// getting through. The no-progress limit and the rate are the program's scaled down together, so the run
// is short: a whole batch takes longer than its limit, half of one well within it.
import { describe, expect, it } from "vitest";
import { utf8Bytes } from "../utf8Bytes";
import { WIRE_CAPS } from "../wireCaps";
import { linesOf } from "../testSizes";
import { liveServerForFile } from "./testing/liveServerFile";
import { settle, shareAmongThree, sharedOf, type Member } from "./testing/sharedTrio";
import { throttledLink } from "./testing/throttledLink";

const server = liveServerForFile();

const LIMITS = { noProgressMs: 10_000, uploadBytesPerSecond: 1024 * 1024 };
const UPLINK_BYTES_PER_SECOND = 20_000;

const lines = (count: number, length: number) => linesOf(count, length, 6_000_000);

describe("a slow uplink", () => {
  it("a batch that times out is sent in smaller parts until all of it is through; meanwhile the status says so", async () => {
    const link = await throttledLink(server().url, UPLINK_BYTES_PER_SECOND);
    try {
      const { members, owner, id, referee } = await shareAmongThree(server(), 990_001, {
        tag: `slow-${Date.now()}`,
        fetchFor: (at) => (at === 0 ? link.fetch : undefined),
        ownerLimits: LIMITS,
      });
      const bo = members[1] as Member;
      // More than a whole batch: one takes about 13 s at this rate, past its limit of 10 s; half of one
      // takes about 6 s.
      const pasted = lines(150, 1000);
      expect(utf8Bytes(JSON.stringify(pasted))).toBeGreaterThan(WIRE_CAPS.batchBytes);
      owner.store.switchWorkspace(owner.store.workspaces().findIndex((w) => w.shared?.id === id));
      owner.store.appendTodos(pasted);
      await new Promise((done) => setTimeout(done, 10));
      const seen = owner.statuses.length;
      expect(await settle(members, id, referee)).toBe("");
      expect(sharedOf(bo, id)?.todos).toHaveLength(153);
      // Offline from the first time-out until a batch got through: never "online" in between.
      const after = owner.statuses.slice(seen);
      const firstOffline = after.indexOf("offline");
      expect(firstOffline).toBeGreaterThanOrEqual(0);
      const stalled = after.slice(firstOffline);
      expect(stalled.at(-1)).toBe("online");
      const through = stalled.indexOf("online");
      expect(stalled.slice(0, through).every((status) => status === "offline")).toBe(true);
      for (const member of members) member.engine.stop();
    } finally {
      await link.close();
    }
  }, 120_000);
});
