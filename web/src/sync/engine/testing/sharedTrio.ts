// Three people of their own (Ann, Bo, Cy) each running the real store, client, hub client and sync
// engine of the main window against one real server, sharing one workspace: the cast of the
// convergence run and of the tests of big edits and undo races.

import { LogLevel } from "@microsoft/signalr";
import { createMemoryStorage, type MemoryStorage } from "../../../store/storage";
import { TodoStore } from "../../../store/TodoStore";
import { WORKSPACES_KEY } from "../../../store/storageKeys";
import type { Workspace } from "../../../store/types";
import { diffTodos } from "../../opsDiff";
import { SyncClient, type Fetch, type TimeLimits } from "../../SyncClient";
import type { SyncStatus } from "../../../views/common/syncState";
import type { Account } from "../engineTypes";
import { signalRHub } from "../hubConnection";
import { SyncEngine } from "../SyncEngine";
import type { LiveServer } from "./liveServer";
import { RunTrace } from "./runTrace";

export interface Member {
  readonly account: Account;
  readonly storage: MemoryStorage;
  store: TodoStore;
  engine: SyncEngine;
  /**
   * Closes the program: the engine stops, and nothing the program still had under way reaches the
   * storage or hears an answer again, as when a page is gone.
   */
  close: () => void;
  /** Settles when the program closes (work of a closed program never ends). */
  closed: Promise<void>;
  running: boolean;
  /** Rounds left without a connection. */
  away: number;
  /** Who is signed in now, and with which token: the member, or their other account. */
  readonly session: { account: Account; token: string };
  /** Rounds left signed in as the other account. */
  elsewhere: number;
  /** Set after the member's big paste: its undo and redo, which could take the paste back, are off. */
  pasted?: boolean;
  /** Where the run's events are noted (when tracing). */
  readonly trace: RunTrace;
  /** The server's reasons for the changes it refused, as the user was told them. */
  readonly refused: string[];
  /** Every status the engine published, in order. */
  readonly statuses: SyncStatus[];
  /**
   * How often presence was published: once when the account is set, and again only once a hub is up
   * (its first snapshot), whose start also refreshes.
   */
  readonly presence: { published: number };
}

const quiet = { warn: () => {}, error: () => {} };

export function makeMember(
  server: LiveServer,
  account: Account,
  storage: MemoryStorage,
  token: string,
  fetch?: Fetch,
  session: Member["session"] = { account, token },
  trace = new RunTrace(),
  limits?: TimeLimits,
): Member {
  let open = true;
  let ended = () => {};
  const closed = new Promise<void>((done) => (ended = done));
  const own: MemoryStorage = {
    entries: storage.entries,
    getItem: (key) => storage.getItem(key),
    setItem: (key, value) => void (open && storage.setItem(key, value)),
    removeItem: (key) => void (open && storage.removeItem(key)),
  };
  const send: Fetch = fetch ?? ((url, init) => globalThis.fetch(url, init));
  const never = () => new Promise<Response>(() => {});
  const reach: Fetch = async (url, init) => {
    if (!open) return never();
    const answer = await send(url, init);
    return open ? answer : never();
  };
  const store = new TodoStore({ storage: own, console: quiet });
  const invoke = (name: string): Promise<unknown> => {
    if (name === "auth_account" || name === "auth_sign_in") return Promise.resolve(session.account);
    if (name === "auth_token") return Promise.resolve(session.token);
    return Promise.reject(`${name} is not used here`);
  };
  const client = new SyncClient({ base: server.url, invoke, fetch: reach, ...(limits && { limits }) });
  const refused: string[] = [];
  const statuses: SyncStatus[] = [];
  const presence = { published: 0 };
  const engine = new SyncEngine(
    {
      workspaces: () => store.workspaces(),
      applyRemote: (change, history) =>
        trace.counting(
          account.name,
          "remote change",
          () => store.workspaces(),
          () => store.applyRemote(change, history),
        ),
      clearHistory: () => store.clearHistory(),
      account: () => {},
      status: (status) => void statuses.push(status),
      directory: () => {},
      removed: () => {},
      replaced: () => {},
      refused: (_name, reasons) => void refused.push(...reasons),
      presence: () => void (presence.published += 1),
    },
    // The real hub client; its log is quiet, for the runs stop hubs during their start by the hundred.
    { client, storage: own, console: quiet, createHub: signalRHub(LogLevel.None) },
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
    close: () => {
      engine.stop();
      open = false;
      ended();
    },
    closed,
    running: false,
    away: 0,
    session,
    elsewhere: 0,
    trace,
    refused,
    statuses,
    presence,
  };
}

export const sharedOf = (member: Member, id: string): Workspace | undefined =>
  member.store.workspaces().find((w) => w.shared?.id === id);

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

/** Every account's token, made once per process. */
export const tokens = new Map<string, string>();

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
  options: {
    tag?: string;
    fetch?: Fetch;
    fetchFor?: (at: number) => Fetch | undefined;
    trace?: RunTrace;
    /** The owner's client's time limits. */
    ownerLimits?: TimeLimits;
  } = {},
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
    const token = tokens.get(person.id) ?? "";
    const limits = at === 0 ? options.ownerLimits : undefined;
    // With several instances, each member's engine talks to another.
    const instance =
      server.urls === undefined
        ? server
        : { ...server, url: server.urls[at % server.urls.length] ?? server.url };
    return makeMember(instance, person, storage, token, fetch, undefined, options.trace, limits);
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

/** The member's token, made once per run. */
export const tokenOf = (member: Member): string => tokens.get(member.account.id) ?? "";

/** The account a token speaks for, for the trace. */
export function whose(token: string): string {
  for (const [id, made] of tokens) if (made === token) return id;
  return "nobody";
}
