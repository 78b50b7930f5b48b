// The engine's batches under the wire's caps, a refused change given up alone, and one workspace's
// trouble kept to its own queue; through the real client over the in-memory server.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { todo } from "../../store/testSupport";
import type { Todo } from "../../store/types";
import { compactOps, type Op } from "../ops";
import { utf8Bytes } from "../utf8Bytes";
import { WIRE_CAPS } from "../wireCaps";
import { FLUSH_DELAY_MS } from "./engineTypes";
import { FakeServer } from "./testing/fakeServer";
import {
  ANN,
  SHARED_ID,
  online,
  seedShared,
  sharedIndex,
  texts,
  typeText,
  type Rig,
} from "./testing/harness";

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

const OTHER_ID = "22222222-2222-4222-8222-222222222222";

const batches = (r: Rig, id = SHARED_ID): Op[][] =>
  r.server.requests
    .filter((q) => q.method === "POST" && q.path === `/workspaces/${id}/ops`)
    .map((q) => (q.body as { ops: Op[] }).ops);

const lines = (count: number, from: number, text = (n: number) => `line ${n}`): Todo[] =>
  Array.from({ length: count }, (_, n) => todo(from + n, { text: text(n) }));

function paste(r: Rig, todos: readonly Todo[], id = SHARED_ID): void {
  r.store.switchWorkspace(sharedIndex(r, id));
  r.store.appendTodos(todos);
}

describe("a queue past one batch's caps", () => {
  it("goes as batches under the body cap, in order, each answered before the next", async () => {
    const r = await online();
    // 1,500 lines of 400 characters: about 0.6 MB of operations.
    paste(
      r,
      lines(1500, 1000, (n) => `${n} `.padEnd(400, "x")),
    );
    const queued = compactOps(r.stored()[SHARED_ID]?.pending as Op[]);
    const held = r.server.hold("POST", /\/ops$/);
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(batches(r)).toHaveLength(1);
    held.release();
    await vi.advanceTimersByTimeAsync(0);
    const sent = batches(r);
    expect(sent.length).toBeGreaterThanOrEqual(3);
    for (const ops of sent)
      expect(utf8Bytes(JSON.stringify({ ops }))).toBeLessThanOrEqual(WIRE_CAPS.batchBytes);
    expect(sent.flat()).toEqual(queued);
    expect(r.engine.unsynced()).toBe(0);
    expect(r.server.workspaces.get(SHARED_ID)?.todos).toHaveLength(1502);
    expect(r.shared()?.todos).toEqual(r.server.workspaces.get(SHARED_ID)?.todos);
  }, 20_000);
});

describe("a change the server refuses", () => {
  const BAD = "can't be stored";
  const refuseBad = (ops: readonly Op[]) =>
    ops.some((op) => op.type === "put" && op.fields.text === BAD) ? "ops[0].fields.text is bad" : undefined;

  it("is given up alone, the user told in words; the edits around it stay", async () => {
    const r = await online();
    r.server.refuseOps = refuseBad;
    typeText(r, 1, "kept before");
    paste(
      r,
      lines(3, 500, (n) => (n === 1 ? BAD : `pasted ${n}`)),
    );
    typeText(r, 2, "kept after");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    const want = ["kept before", "kept after", "pasted 0", "pasted 2"];
    expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(want);
    expect(texts(r.shared()?.todos)).toEqual(want);
    expect(r.refused).toEqual([["Team", "ops[0].fields.text is bad"]]);
    expect(r.engine.unsynced()).toBe(0);
    expect(r.status()).toBe("online");
    // Nothing refused is sent again.
    const count = batches(r).length;
    await r.engine.refresh();
    expect(batches(r)).toHaveLength(count);
  });

  it("past a cap of the whole workspace: only the change past it is refused", async () => {
    const server = new FakeServer();
    seedShared(server, [todo(1), todo(2)]);
    server.refuseOps = (ops, id) => {
      const now = server.workspaces.get(id)?.todos.length ?? 0;
      const adds = ops.filter((op) => op.type === "put" && op.new === true).length;
      return now + adds > 10 ? "A workspace may hold at most 10 to-dos." : undefined;
    };
    const r = await online(server);
    paste(r, lines(9, 500));
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(server.workspaces.get(SHARED_ID)?.todos).toHaveLength(10);
    expect(r.shared()?.todos).toEqual(server.workspaces.get(SHARED_ID)?.todos);
    expect(r.refused).toEqual([["Team", "A workspace may hold at most 10 to-dos."]]);
    expect(r.engine.unsynced()).toBe(0);
  });
});

describe("two shared workspaces", () => {
  async function two(): Promise<Rig> {
    const server = new FakeServer();
    seedShared(server);
    server.seed({ id: OTHER_ID, name: "Other", owner: ANN.id, members: [ANN.id], todos: [todo(7)] });
    return online(server);
  }
  const failures: [string, "network" | { status: number }][] = [
    ["a network failure", "network"],
    ["a 500", { status: 500 }],
    ["a 409", { status: 409 }],
  ];

  it.each(failures)("%s of the first leaves the second's queue going", async (_name, failure) => {
    const r = await two();
    const first = new RegExp(`^/workspaces/${SHARED_ID}/ops$`);
    for (let n = 0; n < 3; n += 1) r.server.next("POST", first, failure);
    typeText(r, 1, "stuck");
    r.store.switchWorkspace(sharedIndex(r, OTHER_ID));
    r.store.updateTodoText(7, "goes");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(texts(r.server.workspaces.get(OTHER_ID)?.todos)).toEqual(["goes"]);
    expect(r.engine.unsynced()).toBe(1);
    expect(batches(r)).toHaveLength(1);
    // A later edit of the second still goes while the first keeps failing.
    r.store.updateTodoText(7, "goes again");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(texts(r.server.workspaces.get(OTHER_ID)?.todos)).toEqual(["goes again"]);
    expect(r.engine.unsynced()).toBe(1);
  });

  it("a refusal in the first leaves the second's edits alone", async () => {
    const r = await two();
    r.server.refuseOps = (_ops, id) => (id === SHARED_ID ? "refused here" : undefined);
    typeText(r, 1, "refused");
    r.store.switchWorkspace(sharedIndex(r, OTHER_ID));
    r.store.updateTodoText(7, "kept");
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(texts(r.server.workspaces.get(OTHER_ID)?.todos)).toEqual(["kept"]);
    expect(texts(r.shared()?.todos)).toEqual(["t1", "t2"]);
    expect(r.refused).toEqual([["Team", "refused here"]]);
  });
});

describe("a batch whose answer comes after a newer copy of the workspace", () => {
  // The newer copy holds the batch and a colleague's change after it; the rebase must not play the
  // batch once more on top, over the colleague's change.
  it.each([
    [
      "a text the colleague changed again",
      (r: Rig) => typeText(r, 1, "Ann's"),
      [{ type: "put", id: 1, parentId: null, fields: { text: "Bo's" } }] as Op[],
      ["Bo's", "t2"],
    ],
    [
      "an order the colleague changed again",
      (r: Rig) => r.store.moveTodo(2, null, 0),
      [{ type: "order", parentId: null, ids: [1, 2] }] as Op[],
      ["t1", "t2"],
    ],
  ])("%s: the copy ends as the server's", async (_name, edit, colleague, expected) => {
    const r = await online();
    r.store.switchWorkspace(sharedIndex(r));
    const held = r.server.hold("POST", /\/ops$/);
    edit(r);
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    const sent = await held.request;
    // The server takes the batch, then the colleague's change, and only then does its answer come.
    const answer = { ...r.server.applyFromOther(SHARED_ID, (sent.body as { ops: Op[] }).ops) };
    r.server.applyFromOther(SHARED_ID, colleague);
    await r.engine.refresh();
    held.answer({ status: 200, body: answer });
    await vi.advanceTimersByTimeAsync(FLUSH_DELAY_MS);
    expect(texts(r.server.workspaces.get(SHARED_ID)?.todos)).toEqual(expected);
    expect(texts(r.shared()?.todos)).toEqual(expected);
    expect(r.engine.unsynced()).toBe(0);
  });
});
