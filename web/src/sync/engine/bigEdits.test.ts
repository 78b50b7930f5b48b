// Real-sized work in shared workspaces, with the real engines, client and hub client on the real
// server: big pastes, a big offline queue, edits one step past the server's caps, and one workspace's
// trouble beside another's queue.
import { describe, expect, it, vi } from "vitest";
import type { Todo } from "../../store/types";
import type { Fetch } from "../SyncClient";
import { WIRE_CAPS } from "../wireCaps";
import { settle, shareAmongThree, sharedOf, type Member } from "./testing/sharedTrio";
import { liveServerForFile } from "./testing/liveServerFile";

const server = liveServerForFile();

/** The members' fetch, with trouble to switch on: all requests, or those whose address matches. */
function switchableFetch() {
  const trouble = { all: false, matching: null as RegExp | null };
  const fetch: Fetch = (url, init) =>
    trouble.all || trouble.matching?.test(url) === true
      ? Promise.reject(new TypeError("Load failed"))
      : globalThis.fetch(url, init);
  return { trouble, fetch };
}

const lines = (count: number, text: (n: number) => string): Todo[] =>
  Array.from({ length: count }, (_, n) => ({ id: 5_000_000 + n, text: text(n), done: false, subtodos: [] }));

function paste(member: Member, id: string, todos: readonly Todo[]): void {
  const index = member.store.workspaces().findIndex((w) => w.shared?.id === id);
  member.store.switchWorkspace(index);
  member.store.appendTodos(todos);
}

const textsOf = (member: Member, id: string) => sharedOf(member, id)?.todos.map((t) => t.text);

let tag = 0;
const start = (options: { fetch?: Fetch } = {}) =>
  shareAmongThree(server(), 900_000 + (tag += 1), { tag: `big-${tag}-${Date.now()}`, ...options });

describe("big edits in a shared workspace", () => {
  it("a 6,000-line paste reaches the other members whole", async () => {
    const { members, owner, id, referee } = await start();
    const pasted = lines(6000, (n) => `line ${n} of the big paste`);
    paste(owner, id, pasted);
    expect(await settle(members, id, referee)).toBe("");
    const want = ["start 1", "start 2", "start 3", ...pasted.map((t) => t.text)];
    for (const member of members) expect(textsOf(member, id)).toEqual(want);
    for (const member of members) member.engine.stop();
  }, 120_000);

  it("an offline queue of 1.5 MB is delivered after the network returns", async () => {
    const { trouble, fetch } = switchableFetch();
    const { members, owner, id, referee } = await start({ fetch });
    trouble.all = true;
    const pasted = lines(1500, (n) => `${n} `.padEnd(1000, "·"));
    paste(owner, id, pasted);
    // The engine hears of the change after the render, as in the page.
    await new Promise((done) => setTimeout(done, 10));
    await owner.engine.refresh();
    const queued = JSON.stringify(JSON.parse(owner.storage.getItem("sharedSync") ?? "{}")).length;
    expect(queued).toBeGreaterThan(1_500_000);
    expect(owner.engine.unsynced()).toBeGreaterThan(1500);
    trouble.all = false;
    expect(await settle(members, id, referee)).toBe("");
    for (const member of members) expect(sharedOf(member, id)?.todos).toHaveLength(1503);
    for (const member of members) member.engine.stop();
  }, 120_000);
});

describe("one step past a cap of the server, where the views did not refuse it", () => {
  it("a workspace of 10,001 to-dos: the to-do past the cap is refused alone, with the server's words", async () => {
    const { members, owner, id, referee } = await start();
    const bo = members[1] as Member;
    const index = owner.store.workspaces().findIndex((w) => w.shared?.id === id);
    owner.store.switchWorkspace(index);
    const first = sharedOf(owner, id)?.todos[0]?.id ?? 0;
    owner.store.updateTodoText(first, "edited beside the paste");
    // Three to-dos are there: 9,998 more make 10,001.
    paste(
      owner,
      id,
      lines(WIRE_CAPS.todos - 2, (n) => `pasted ${n}`),
    );
    expect(await settle(members, id, referee)).toBe("");
    // The root order names every id: it is past the ids cap of an order, and refused as well.
    expect(owner.refused).toEqual([
      `A workspace may hold at most ${WIRE_CAPS.todos} to-dos.`,
      `ops[0].ids has more than ${WIRE_CAPS.orderIds} ids`,
    ]);
    const texts = textsOf(bo, id) ?? [];
    expect(texts).toHaveLength(WIRE_CAPS.todos);
    expect(texts[0]).toBe("edited beside the paste");
    expect(texts.at(-1)).toBe(`pasted ${WIRE_CAPS.todos - 4}`);
    for (const member of members) member.engine.stop();
  }, 120_000);

  it("a text one character past the cap: refused alone, the edits around it arrive", async () => {
    const { members, owner, id, referee } = await start();
    const bo = members[1] as Member;
    const index = owner.store.workspaces().findIndex((w) => w.shared?.id === id);
    owner.store.switchWorkspace(index);
    const [one, two, three] = sharedOf(owner, id)?.todos.map((t) => t.id) ?? [];
    owner.store.updateTodoText(one ?? 0, "before");
    owner.store.updateTodoText(two ?? 0, "x".repeat(WIRE_CAPS.textLength + 1));
    owner.store.updateTodoText(three ?? 0, "after");
    expect(await settle(members, id, referee)).toBe("");
    expect(owner.refused).toEqual([`ops[0].fields.text is longer than ${WIRE_CAPS.textLength} characters`]);
    expect(textsOf(bo, id)).toEqual(["before", "start 2", "after"]);
    expect(textsOf(owner, id)).toEqual(["before", "start 2", "after"]);
    for (const member of members) member.engine.stop();
  }, 60_000);
});

describe("two shared workspaces", () => {
  it("the second keeps syncing while every send of the first fails", async () => {
    const { trouble, fetch } = switchableFetch();
    const { members, owner, id, referee } = await start({ fetch });
    const bo = members[1] as Member;
    owner.store.addWorkspace("Second");
    const local = owner.store.workspaces().find((w) => w.name === "Second");
    if (!local) throw new Error("no second workspace");
    await owner.engine.share(local, [bo.account.id]);
    const second = owner.store.workspaces().find((w) => w.name === "Second")?.shared?.id ?? "";
    await bo.engine.refresh();
    trouble.matching = new RegExp(`/workspaces/${id}/ops$`);

    paste(
      owner,
      id,
      lines(1, () => "stuck in the first"),
    );
    paste(
      owner,
      second,
      lines(1, () => "through in the second"),
    );
    await owner.engine.refresh();
    // A refresh asked for while one is under way (the hub's, after the share) joins it, and that one may
    // have sent and read before the paste was heard: the paste then goes with the flush timer.
    await vi.waitFor(
      async () => {
        await bo.engine.refresh();
        expect(textsOf(bo, second)).toEqual(["through in the second"]);
      },
      { timeout: 10_000, interval: 100 },
    );
    expect(textsOf(bo, id)).toEqual(["start 1", "start 2", "start 3"]);
    expect(owner.engine.unsynced()).toBe(2);

    trouble.matching = null;
    expect(await settle(members, id, referee)).toBe("");
    expect(textsOf(bo, id)).toEqual(["start 1", "start 2", "start 3", "stuck in the first"]);
    for (const member of members) member.engine.stop();
  }, 60_000);
});
