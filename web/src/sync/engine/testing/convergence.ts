// The seeded convergence run: three engines (the real store, client and hub client) on one real
// server make random edits, moves, deletes, undos, big pastes, slow links, disconnects, restarts and
// sign-ins as another account of one shared workspace; afterwards every engine's copy must equal the
// server's, and every pasted line (and every line queued before a sign-in as another account) be on it. The same seed makes the same choices.

import type { Todo } from "../../../store/types";
import { indexTodos } from "../../ops";
import type { Fetch } from "../../SyncClient";
import type { LiveServer } from "./liveServer";
import { PastedLines, isPasted, markedLines, pasteLines, slowLinkFetch, type Link } from "./bigWork";
import { RunTrace } from "./runTrace";
import { seeded } from "./seeded";
import { makeMember, settle, shareAmongThree, tokenOf, tokens, whose, type Member } from "./sharedTrio";

export interface RunResult {
  readonly seed: number;
  readonly divergent: boolean;
  /** What differed, for the failure message. */
  readonly detail: string;
  readonly actions: number;
  /** Lines of big pastes pasted, and those missing from the server's copy at the end. */
  readonly pasted: number;
  readonly lost: number;
  /** The run's events, when tracing. */
  readonly trace: readonly string[];
}

/** The ids random edits may touch: every to-do but the lines of big pastes. */
function allIds(todos: readonly Todo[]): number[] {
  return [...indexTodos(todos)].filter(([, entry]) => !isPasted(entry.todo)).map(([id]) => id);
}

/** One random change by one member, inside the shared workspace. */
function act(member: Member, id: string, random: () => number, serial: number, pastes: PastedLines): void {
  const store = member.store;
  const index = store.workspaces().findIndex((w) => w.shared?.id === id);
  if (index < 0) return;
  if (store.getState().currentWorkspaceIndex !== index || store.getState().isShowingAllTodos) {
    store.switchWorkspace(index);
  }
  const ids = allIds(store.workspaces()[index]?.todos ?? []);
  const pick = (): number | undefined => ids[Math.floor(random() * ids.length)];
  const roll = random();
  const target = pick();
  if (roll < 0.015) {
    const lines = pasteLines(random, serial);
    pastes.add(lines);
    store.appendTodos(lines);
    member.trace.note(`${member.account.name} pastes ${lines.length} lines`);
    member.pasted = true;
  } else if (roll < 0.25 || target === undefined) {
    const added = random() < 0.5 || target === undefined ? store.addTodo() : store.addSubtodo(target);
    if (added !== undefined) store.updateTodoText(added, `${member.account.name[0]}${serial}`);
  } else if (roll < 0.5) {
    store.updateTodoText(target, `${member.account.name[0]}${serial} edit`);
  } else if (roll < 0.6) {
    store.toggleTodoDone(target);
  } else if (roll < 0.75) {
    const parent = random() < 0.5 ? null : (pick() ?? null);
    store.moveTodo(target, parent, Math.floor(random() * 4));
  } else if (roll < 0.85) {
    store.deleteTodo(target);
  } else if (member.pasted === true) {
    store.toggleTodoDone(target);
  } else {
    const step = roll < 0.95 ? "undo" : "redo";
    member.trace.counting(
      member.account.name,
      step,
      () => store.workspaces(),
      () => store[step](),
    );
  }
}

/** The member's other account, which is in no workspace of the run; its token made once. */
function otherAccount(server: LiveServer, member: Member): Member["session"] {
  const account = {
    id: `${member.account.id}-other`,
    name: `${member.account.name} Other`,
    username: `other.${member.account.username}`,
  };
  if (!tokens.has(account.id)) tokens.set(account.id, server.signer.token(account.id, account.name));
  return { account, token: tokens.get(account.id) ?? "" };
}

/** The program signs in as this account (a sign-in that lapsed, then another person's). */
async function signInAs(member: Member, session: Member["session"]): Promise<void> {
  member.trace.note(`${member.account.name} signs in as ${session.account.id}`);
  Object.assign(member.session, session);
  await member.engine.signIn();
  member.trace.note(`${member.account.name} signed in as ${session.account.id}`);
}

export async function runSeed(server: LiveServer, seed: number, rounds: number): Promise<RunResult> {
  const random = seeded(seed);
  // Each member's link, slow for a few rounds now and then.
  const links = Array.from({ length: 3 }, (): Link => ({ delayMs: 0, rounds: 0 }));
  const trace = new RunTrace();
  // Each start of a member's program has its own name in the trace: a closed one's answers may still come.
  const starts = [0, 0, 0];
  const fetchOf = (at: number): Fetch =>
    trace.fetch(
      `member ${at} start ${(starts[at] = (starts[at] ?? 0) + 1)}`,
      slowLinkFetch(links[at] as Link),
      whose,
    );
  const fetches = links.map((_, at) => fetchOf(at));
  // People of their own per seed, so that no run sees the workspaces of another.
  const { members, id, referee } = await shareAmongThree(server, seed, {
    fetchFor: (at) => fetches[at],
    trace,
  });
  const pastes = new PastedLines();

  let actions = 0;
  const background: Promise<unknown>[] = [];
  for (let round = 0; round < rounds; round += 1) {
    for (const [at, member] of members.entries()) {
      const link = links[at] as Link;
      if (link.rounds > 0) link.rounds -= 1;
      const roll = random();
      if (member.elsewhere > 0) {
        // Signed in as another account: back to the member's own after a few rounds.
        member.elsewhere -= 1;
        if (member.elsewhere === 0)
          await signInAs(member, { account: member.account, token: tokenOf(member) });
      } else if (roll < 0.03 && member.running) {
        // Edits queued, then the program signs in as the member's other account, which shares nothing
        // with them: the queue waits for the member, and these lines must reach the server after all.
        const lines = markedLines((actions += 1), 1 + Math.floor(random() * 3));
        const index = member.store.workspaces().findIndex((w) => w.shared?.id === id);
        if (index >= 0) {
          pastes.add(lines);
          member.store.switchWorkspace(index);
          member.store.appendTodos(lines);
          member.trace.note(`${member.account.name} marks ${lines.length} lines`);
          // An undo could take the lines back, as it could a paste's.
          member.pasted = true;
        }
        // The engine hears of the edit after the render, as in the page.
        await new Promise((done) => setTimeout(done, 0));
        await signInAs(member, otherAccount(server, member));
        member.elsewhere = 1 + Math.floor(random() * 3);
      } else if (member.away > 0) {
        member.away -= 1;
        if (member.away === 0) {
          trace.note(`${member.account.name} is back`);
          member.engine.start();
          member.running = true;
        }
      } else if (roll < 0.05) {
        // Away for a few rounds: no hub, no sends; edits queue locally.
        trace.note(`${member.account.name} goes away`);
        member.engine.stop();
        member.running = false;
        member.away = 1 + Math.floor(random() * 3);
      } else if (roll < 0.08) {
        // The program closes and starts again over the same storage. What the closed one still had
        // under way ends with it: no answer reaches it, and it writes nothing more.
        trace.note(`${member.account.name} restarts`);
        member.close();
        member.running = false;
        const again = makeMember(
          server,
          member.account,
          member.storage,
          tokenOf(member),
          fetchOf(at),
          member.session,
          trace,
        );
        member.store = again.store;
        member.engine = again.engine;
        member.close = again.close;
        member.closed = again.closed;
        member.engine.start();
        member.running = true;
      } else if (roll < 0.2) {
        // A refresh of a program closed meanwhile never ends.
        background.push(Promise.race([member.engine.refresh(), member.closed]));
      } else if (roll < 0.25) {
        // A slow link for a few rounds: every request waits before it goes and after it answers.
        link.delayMs = 100 + Math.floor(random() * 700);
        link.rounds = 1 + Math.floor(random() * 4);
      }
      const count = 1 + Math.floor(random() * 2);
      for (let n = 0; n < count; n += 1) act(member, id, random, (actions += 1), pastes);
    }
    // Let requests and hub events interleave with the next round's edits.
    await new Promise((done) => setTimeout(done, Math.floor(random() * 60)));
  }
  await Promise.all(background);
  for (const link of links) link.rounds = 0;
  for (const member of members) {
    if (member.elsewhere === 0) continue;
    member.elsewhere = 0;
    await signInAs(member, { account: member.account, token: tokenOf(member) });
  }
  trace.note("settling");
  const detail = await settle(members, id, referee);
  for (const member of members) member.engine.stop();
  const lost = pastes.missingFrom((await referee.api.workspace(id)).todos);
  const divergent = detail !== "";
  return { seed, divergent, detail, actions, pasted: pastes.size, lost, trace: trace.lines };
}
