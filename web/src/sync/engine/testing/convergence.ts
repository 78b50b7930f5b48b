// The seeded convergence run: three engines (the real store, client and hub client) on one real
// server make random edits, moves, deletes, undos, big pastes, slow links, disconnects, restarts and
// sign-ins as another account of one shared workspace; afterwards every engine's copy must equal the
// server's, and every pasted line (and every line queued before a sign-in as another account) be on it. The same seed makes the same choices.

import { LogLevel } from "@microsoft/signalr";
import { createMemoryStorage, type MemoryStorage } from "../../../store/storage";
import { TodoStore } from "../../../store/TodoStore";
import { WORKSPACES_KEY } from "../../../store/storageKeys";
import type { Todo, Workspace } from "../../../store/types";
import { diffTodos, indexTodos } from "../../ops";
import { SyncClient, type Fetch } from "../../SyncClient";
import type { Account } from "../engineTypes";
import { signalRHub } from "../hubConnection";
import { SyncEngine } from "../SyncEngine";
import type { LiveServer } from "./liveServer";
import { PastedLines, isPasted, markedLines, pasteLines, slowLinkFetch, type Link } from "./bigWork";
import { seeded } from "./seeded";

export interface Member {
  readonly account: Account;
  readonly storage: MemoryStorage;
  store: TodoStore;
  engine: SyncEngine;
  running: boolean;
  /** Rounds left without a connection. */
  away: number;
  /** Who is signed in now, and with which token: the member, or their other account. */
  readonly session: { account: Account; token: string };
  /** Rounds left signed in as the other account. */
  elsewhere: number;
  /** Set after the member's big paste: its undo and redo, which could take the paste back, are off. */
  pasted?: boolean;
  /** The server's reasons for the changes it refused, as the user was told them. */
  readonly refused: string[];
  /**
   * How often presence was published: once when the account is set, and again only once a hub is up
   * (its first snapshot), whose start also refreshes.
   */
  readonly presence: { published: number };
}

export interface RunResult {
  readonly seed: number;
  readonly divergent: boolean;
  /** What differed, for the failure message. */
  readonly detail: string;
  readonly actions: number;
  /** Lines of big pastes pasted, and those missing from the server's copy at the end. */
  readonly pasted: number;
  readonly lost: number;
}

const quiet = { warn: () => {}, error: () => {} };

export function makeMember(
  server: LiveServer,
  account: Account,
  storage: MemoryStorage,
  token: string,
  fetch?: Fetch,
  session: Member["session"] = { account, token },
): Member {
  const store = new TodoStore({ storage, console: quiet });
  const invoke = (name: string): Promise<unknown> => {
    if (name === "auth_account" || name === "auth_sign_in") return Promise.resolve(session.account);
    if (name === "auth_token") return Promise.resolve(session.token);
    return Promise.reject(`${name} is not used here`);
  };
  const client = new SyncClient({ base: server.url, invoke, ...(fetch === undefined ? {} : { fetch }) });
  const refused: string[] = [];
  const presence = { published: 0 };
  const engine = new SyncEngine(
    {
      workspaces: () => store.workspaces(),
      applyRemote: (change, history) => store.applyRemote(change, history),
      clearHistory: () => store.clearHistory(),
      account: () => {},
      status: () => {},
      directory: () => {},
      removed: () => {},
      refused: (_name, reasons) => void refused.push(...reasons),
      presence: () => void (presence.published += 1),
    },
    // The real hub client; its log is quiet, for the runs stop hubs during their start by the hundred.
    { client, storage, console: quiet, createHub: signalRHub(LogLevel.None) },
  );
  engine.localChanged(store.workspaces());
  // As useSync does: after the render that follows a change, with the list of that moment.
  let scheduled = false;
  store.subscribe(() => {
    if (scheduled) return;
    scheduled = true;
    setTimeout(() => {
      scheduled = false;
      engine.localChanged(store.workspaces());
    }, 0);
  });
  return {
    account,
    storage,
    store,
    engine,
    running: false,
    away: 0,
    session,
    elsewhere: 0,
    refused,
    presence,
  };
}

export const sharedOf = (member: Member, id: string): Workspace | undefined =>
  member.store.workspaces().find((w) => w.shared?.id === id);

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
  } else if (roll < 0.95) {
    store.undo();
  } else {
    store.redo();
  }
}

/** Starts every member and refreshes them all until each copy is the server's; "" then, else what differs. */
export async function settle(members: readonly Member[], id: string, referee: SyncClient): Promise<string> {
  for (const member of members) {
    if (!member.running) {
      member.engine.start();
      member.running = true;
    }
  }
  let detail = "";
  // Each pass sends what is queued and fetches what is newer; it ends when every copy is the server's.
  for (let pass = 0; pass < 25; pass += 1) {
    for (const member of members) await member.engine.refresh();
    const snapshot = await referee.api.workspace(id);
    const differ = members.filter((member) => {
      const mine = sharedOf(member, id);
      return member.engine.unsynced() > 0 || !mine || diffTodos(mine.todos, snapshot.todos).length > 0;
    });
    if (differ.length === 0) return "";
    detail = differ
      .map((member) => {
        const mine = sharedOf(member, id);
        const ops = mine ? diffTodos(mine.todos, snapshot.todos) : "missing";
        return `${member.account.name}: unsynced ${member.engine.unsynced()}, to the server's: ${JSON.stringify(ops)}`;
      })
      .join("\n");
  }
  return detail;
}

const tokens = new Map<string, string>();

export interface SharedStart {
  readonly members: Member[];
  readonly owner: Member;
  /** The shared workspace's id. */
  readonly id: string;
  /** A client of the owner's that reads the server's copy. */
  readonly referee: SyncClient;
}

/**
 * Ann, Bo and Cy of their own (`tag` keeps runs apart), Ann's workspace of three to-dos shared with the
 * other two, every engine running and refreshed. `fetch` is the members' clients' fetch.
 */
export async function shareAmongThree(
  server: LiveServer,
  seed: number,
  options: { tag?: string; fetch?: Fetch; fetchFor?: (at: number) => Fetch | undefined } = {},
): Promise<SharedStart> {
  const tag = options.tag ?? String(seed);
  const people: Account[] = ["Ann", "Bo", "Cy"].map((name) => ({
    id: `u-${name.toLowerCase()}-${tag}`,
    name,
    username: `${name.toLowerCase()}.${tag}@velmora.test`,
  }));
  for (const person of people) {
    if (!tokens.has(person.id)) tokens.set(person.id, server.signer.token(person.id, person.name));
  }
  const start: Workspace[] = [
    {
      name: `Seed ${seed}`,
      todos: [1, 2, 3].map((n) => ({ id: seed * 1000 + n, text: `start ${n}`, done: false, subtodos: [] })),
    },
  ];
  const members = people.map((person, at) => {
    const storage = createMemoryStorage(at === 0 ? [[WORKSPACES_KEY, JSON.stringify(start)]] : []);
    const fetch = options.fetchFor?.(at) ?? options.fetch;
    return makeMember(server, person, storage, tokens.get(person.id) ?? "", fetch);
  });
  const [owner] = members;
  if (!owner) throw new Error("no members");
  owner.engine.start();
  owner.running = true;
  await owner.engine.refresh();
  const local = owner.store.workspaces()[0];
  if (!local) throw new Error("no workspace to share");
  await owner.engine.share(
    local,
    people.slice(1).map((p) => p.id),
  );
  const id = owner.store.workspaces()[0]?.shared?.id;
  if (id === undefined) throw new Error("the share did not take");
  for (const member of members.slice(1)) {
    member.engine.start();
    member.running = true;
    await member.engine.refresh();
  }
  const referee = new SyncClient({
    base: server.url,
    invoke: () => Promise.resolve(tokens.get(owner.account.id)),
  });
  return { members, owner, id, referee };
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
  Object.assign(member.session, session);
  await member.engine.signIn();
}

/** The member's token, made once per run. */
const tokenOf = (member: Member): string => tokens.get(member.account.id) ?? "";

export async function runSeed(server: LiveServer, seed: number, rounds: number): Promise<RunResult> {
  const random = seeded(seed);
  // Each member's link, slow for a few rounds now and then.
  const links = Array.from({ length: 3 }, (): Link => ({ delayMs: 0, rounds: 0 }));
  const fetches = links.map(slowLinkFetch);
  // People of their own per seed, so that no run sees the workspaces of another.
  const { members, id, referee } = await shareAmongThree(server, seed, { fetchFor: (at) => fetches[at] });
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
          member.engine.start();
          member.running = true;
        }
      } else if (roll < 0.05) {
        // Away for a few rounds: no hub, no sends; edits queue locally.
        member.engine.stop();
        member.running = false;
        member.away = 1 + Math.floor(random() * 3);
      } else if (roll < 0.08) {
        // The program closes and starts again over the same storage.
        member.engine.stop();
        member.running = false;
        const again = makeMember(
          server,
          member.account,
          member.storage,
          tokenOf(member),
          fetches[at],
          member.session,
        );
        member.store = again.store;
        member.engine = again.engine;
        member.engine.start();
        member.running = true;
      } else if (roll < 0.2) {
        background.push(member.engine.refresh());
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
  const detail = await settle(members, id, referee);
  for (const member of members) member.engine.stop();
  const lost = pastes.missingFrom((await referee.api.workspace(id)).todos);
  return { seed, divergent: detail !== "", detail, actions, pasted: pastes.size, lost };
}
