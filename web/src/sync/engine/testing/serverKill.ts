// The server killed (SIGKILL) while three engines stream batches into one shared workspace, then started
// again on the same data file and port. People keep adding to-dos throughout, so every text ever typed
// must end up on the server, and every text of an answered batch must still be there after the restart.
// The same seed makes the same choices of pace.

import { indexTodos } from "../../ops";
import { diffTodos } from "../../opsDiff";
import type { Fetch } from "../../SyncClient";
import type { WorkspaceSnapshot } from "../../serverRecords";
import { settle, shareAmongThree, sharedOf, type Member } from "./sharedTrio";
import { seeded } from "./seeded";
import type { LiveServer } from "./liveServer";

export interface KillRunResult {
  readonly seed: number;
  readonly kills: number;
  /** To-dos typed, and batches answered, over the whole run. */
  readonly typed: number;
  readonly answered: number;
  /** Batches under way when a kill struck (their clients must send them again). */
  readonly cut: number;
  /** What went wrong, for the failure message; "" when nothing did. */
  readonly detail: string;
}

/** The batches the members' clients sent, and the answers they read. */
class Ledger {
  readonly answers: WorkspaceSnapshot[] = [];
  open = 0;
  private waiters: { count: number; done: () => void }[] = [];
  private sending: (() => void)[] = [];

  fetch: Fetch = async (input, init) => {
    const batch = init.method === "POST" && input.endsWith("/ops");
    if (batch) {
      this.open += 1;
      for (const waiter of this.sending.splice(0)) waiter();
    }
    try {
      const response = await globalThis.fetch(input, init);
      if (batch && response.ok) this.answered((await response.clone().json()) as WorkspaceSnapshot);
      return response;
    } finally {
      if (batch) this.open -= 1;
    }
  };

  /** Resolves once `more` answers beyond those read so far have come. */
  more(more: number): Promise<void> {
    const count = this.answers.length + more;
    return new Promise((done) => this.waiters.push({ count, done }));
  }

  /** Resolves once a batch is under way (at once if one is). */
  underway(): Promise<void> {
    return this.open > 0 ? Promise.resolve() : new Promise((done) => this.sending.push(done));
  }

  private answered(snapshot: WorkspaceSnapshot): void {
    this.answers.push(snapshot);
    this.waiters = this.waiters.filter(
      (waiter) => !(waiter.count <= this.answers.length && (waiter.done(), true)),
    );
  }
}

const textsOf = (todos: WorkspaceSnapshot["todos"]): Set<string> =>
  new Set([...indexTodos(todos).values()].map((entry) => entry.todo.text));

function type(member: Member, id: string, text: string): void {
  const store = member.store;
  const index = store.workspaces().findIndex((w) => w.shared?.id === id);
  if (store.getState().currentWorkspaceIndex !== index || store.getState().isShowingAllTodos) {
    store.switchWorkspace(index);
  }
  const added = store.addTodo();
  if (added !== undefined) store.updateTodoText(added, text);
}

/** Resolves once the member's list holds the shared workspace (an engine's start signs in first). */
function holds(member: Member, id: string): Promise<void> {
  return new Promise((done) => {
    const check = (): boolean => sharedOf(member, id) !== undefined && (done(), true);
    if (check()) return;
    const unsubscribe = member.store.subscribe(() => check() && unsubscribe());
  });
}

export async function runKills(server: LiveServer, seed: number, kills: number): Promise<KillRunResult> {
  const random = seeded(seed);
  const ledger = new Ledger();
  const { members, id, referee } = await shareAmongThree(server, seed, {
    tag: `kill-${seed}`,
    fetch: ledger.fetch,
  });
  await Promise.all(members.map((member) => holds(member, id)));
  const typed: string[] = [];
  const problems: string[] = [];
  let cut = 0;
  let typing = true;
  /** To-dos each member typed so far. */
  const counts = members.map(() => 0);
  let typedWhile: ((counts: number[]) => boolean) | null = null;
  let typedEnough: (() => void) | null = null;
  // Each person types at a pace of their own; the engine sends after a pause of 400 ms, so a pace around
  // it gives batches of one to a few to-dos.
  const typists = members.map(async (member, at) => {
    while (typing) {
      const text = `${member.account.name} ${counts[at]}`;
      type(member, id, text);
      typed.push(text);
      counts[at] = (counts[at] ?? 0) + 1;
      if (typedWhile?.(counts)) typedEnough?.();
      await new Promise((done) => setTimeout(done, 100 + Math.floor(random() * 600)));
    }
  });
  const eachTyped = (more: number): Promise<void> => {
    const from = [...counts];
    return new Promise((done) => {
      typedWhile = (now) => now.every((count, at) => count >= (from[at] ?? 0) + more);
      typedEnough = done;
    });
  };

  for (let kill = 0; kill < kills; kill += 1) {
    // Batches stream in from all three; the kill strikes amid them.
    await ledger.more(4 + Math.floor(random() * 6));
    await ledger.underway();
    cut += ledger.open;
    const before = ledger.answers.slice();
    await server.kill();
    // People go on typing while the server is down: their sends fail and stay queued.
    await eachTyped(2);
    await server.restart();
    const after = await referee.api.workspace(id);
    const top = Math.max(...before.map((answer) => answer.version));
    if (after.version < top)
      problems.push(`kill ${kill + 1}: version ${after.version} after the restart, ${top} answered before`);
    const kept = textsOf(after.todos);
    const lost = [...new Set(before.flatMap((answer) => [...textsOf(answer.todos)]))].filter(
      (text) => !kept.has(text),
    );
    if (lost.length > 0) problems.push(`kill ${kill + 1}: answered but lost: ${lost.join(", ")}`);
  }
  await ledger.more(3);
  typing = false;
  await Promise.all(typists);

  const differ = await settle(members, id, referee);
  if (differ !== "") problems.push(differ);
  const final = await referee.api.workspace(id);
  const onServer = textsOf(final.todos);
  const missing = typed.filter((text) => !onServer.has(text));
  if (missing.length > 0) problems.push(`typed but never reached the server: ${missing.join(", ")}`);
  for (const member of members) {
    const mine = sharedOf(member, id);
    if (mine !== undefined && diffTodos(mine.todos, final.todos).length > 0)
      problems.push(`${member.account.name} differs`);
    member.engine.stop();
  }
  return {
    seed,
    kills,
    typed: typed.length,
    answered: ledger.answers.length,
    cut,
    detail: problems.join("\n"),
  };
}
