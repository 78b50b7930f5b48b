// Undo never takes back another member's change, also when that change was fetched while one of the
// user's batches was in flight: the real engines, client and hub client on the real server, the
// user's batch held on its way (before the server has it, or after its answer was made) while a
// colleague's change is fetched. Each seed picks the edits, the colleague's change and the moment.
import { describe, expect, it } from "vitest";
import type { Todo } from "../../store/types";
import { indexTodos } from "../ops";
import type { Fetch } from "../SyncClient";
import { settle, shareAmongThree, sharedOf, type Member } from "./testing/sharedTrio";
import { liveServerForFile } from "./testing/liveServerFile";
import { seeded } from "./testing/seeded";

const server = liveServerForFile();

const SEEDS = (process.env["UNDO_RACE_SEEDS"] ?? "1,2,3,4,5,6,7,8").split(",").map(Number);

/** The members' fetch; once armed, the next batch sent is held, before or after the server has it. */
function gatedFetch() {
  let armed: { when: "before" | "after"; held: (release: () => void) => void } | null = null;
  const fetch: Fetch = async (url, init) => {
    const gate = init.method === "POST" && url.endsWith("/ops") ? armed : null;
    if (gate === null) return globalThis.fetch(url, init);
    armed = null;
    const opened = new Promise<void>((open) => gate.held(open));
    if (gate.when === "before") {
      await opened;
      return globalThis.fetch(url, init);
    }
    const answer = await globalThis.fetch(url, init);
    const body = await answer.text();
    await opened;
    return new Response(body, { status: answer.status, headers: answer.headers });
  };
  /** Holds the next batch; resolves with the release once it is held. */
  const hold = (when: "before" | "after") =>
    new Promise<() => void>((held) => {
      armed = { when, held };
    });
  return { fetch, hold };
}

const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

async function until(what: string, test: () => boolean): Promise<void> {
  for (let waited = 0; !test(); waited += 20) {
    if (waited > 20_000) throw new Error(`waited in vain for ${what}`);
    await pause(20);
  }
}

function focus(member: Member, id: string): void {
  const index = member.store.workspaces().findIndex((w) => w.shared?.id === id);
  if (member.store.getState().currentWorkspaceIndex !== index) member.store.switchWorkspace(index);
}

const todosOf = (member: Member, id: string): readonly Todo[] => sharedOf(member, id)?.todos ?? [];
const byId = (todos: readonly Todo[], todoId: number) => indexTodos(todos).get(todoId)?.todo;

/** A colleague's change and what must hold of the server's copy once the user has undone everything. */
type Change = (bo: Member, ids: readonly number[]) => (todos: readonly Todo[]) => void;

const CHANGES: readonly [string, Change][] = [
  [
    "a text",
    (bo, ids) => {
      const target = ids[1] ?? 0;
      bo.store.updateTodoText(target, "Bo's text");
      return (todos) => expect(byId(todos, target)?.text).toBe("Bo's text");
    },
  ],
  [
    "a tick",
    (bo, ids) => {
      const target = ids[0] ?? 0;
      bo.store.toggleTodoDone(target);
      return (todos) => expect(byId(todos, target)?.done).toBe(true);
    },
  ],
  [
    "a new to-do",
    (bo) => {
      const added = bo.store.addTodo() ?? 0;
      bo.store.updateTodoText(added, "Bo's new one");
      return (todos) => expect(byId(todos, added)?.text).toBe("Bo's new one");
    },
  ],
  [
    "a delete",
    (bo, ids) => {
      const target = ids[2] ?? 0;
      bo.store.deleteTodo(target);
      return (todos) => expect(byId(todos, target)).toBeUndefined();
    },
  ],
];

describe("undo after a colleague's change fetched while the user's batch is in flight", () => {
  it.each(SEEDS)(
    "keeps the colleague's change, seed %i",
    async (seed) => {
      const random = seeded(seed);
      const pick = <T>(items: readonly T[]): T => items[Math.floor(random() * items.length)] as T;
      const when = pick(["before", "after"] as const);
      const [changeName, change] = pick(CHANGES);
      const edits = 1 + Math.floor(random() * 3);
      const { fetch, hold } = gatedFetch();
      const { members, id, referee } = await shareAmongThree(server(), seed, {
        tag: `race-${seed}-${Date.now()}`,
        fetch,
      });
      const [ann, bo] = members as [Member, Member];
      // Every hub up, and the refresh of its start over: no refresh of Ann's is left to take her batch.
      await until("every hub up", () => members.every((member) => member.presence.published >= 2));
      for (const member of members) await member.engine.refresh();
      const replay = `seed ${seed}: ${edits} edits, batch held ${when} the server, Bo makes ${changeName} (replay: UNDO_RACE_SEEDS=${seed} npx vitest run undoRace)`;
      console.log(replay);
      focus(ann, id);
      focus(bo, id);
      const ids = todosOf(ann, id).map((todo) => todo.id);
      const mine = ids[0] ?? 0;

      // Ann's edits, each its own undo step; the last batch of them is held on its way.
      for (let n = 1; n < edits; n += 1) {
        ann.store.updateTodoFields(mine, { text: `Ann ${n}` });
        await pause(10);
        await ann.engine.refresh();
      }
      const held = hold(when);
      ann.store.updateTodoFields(mine, { text: `Ann ${edits}` });
      const release = await held;

      // Bo's change reaches the server, and Ann fetches it while her batch is in flight.
      const expectations = change(bo, ids);
      await pause(10);
      await bo.engine.refresh();
      await until("Bo's change on the server", () => bo.engine.unsynced() === 0);
      await ann.engine.refresh();
      release();
      await until("Ann's batch answered", () => ann.engine.unsynced() === 0);

      // Ann takes back everything she did.
      for (let n = 0; n < edits; n += 1) expect(ann.store.undo(), replay).toBe(true);
      await pause(10);
      expect(await settle(members, id, referee), replay).toBe("");
      const onServer = (await referee.api.workspace(id)).todos;
      expectations(onServer);
      expect(byId(onServer, mine)?.text, replay).toBe("start 1");
      for (const member of members) member.engine.stop();
    },
    60_000,
  );
});
