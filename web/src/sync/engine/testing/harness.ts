// One engine as the main window runs it, for tests under fake timers: the real store (every published
// version deep-frozen), the real SyncClient over the in-memory server, a fake hub, and the host's
// sign-in commands played by a small stand-in. The store's changes reach `localChanged` as useSync
// passes them after a render.

import { vi } from "vitest";
import { createMemoryStorage, type MemoryStorage } from "../../../store/storage";
import { SHARED_SYNC_KEY } from "../../../store/storageKeys";
import { makeStore, todo, type TestStore } from "../../../store/testSupport";
import type { Todo, Workspace } from "../../../store/types";
import { SyncClient } from "../../SyncClient";
import type { Account, Directory, PresenceMap, SyncStatus } from "../engineTypes";
import type { PageEvents } from "../pageEvents";
import { SyncEngine } from "../SyncEngine";
import { FakeHub } from "./fakeHub";
import { FakeServer } from "./fakeServer";

export const ANN: Account = { id: "u-ann", name: "Ann Archer", username: "ann@velmora.test" };
export const BO: Account = { id: "u-bo", name: "Bo Baker", username: "bo@velmora.test" };
export const CY: Account = { id: "u-cy", name: "Cy Carter", username: "cy@velmora.test" };

export const SHARED_ID = "11111111-1111-4111-8111-111111111111";

/** The session the host's sign-in commands answer from. */
export interface Session {
  account: Account | null;
  /** `auth_token` fails with "signin_required" while set. */
  expired: boolean;
  /** `auth_account` fails while set. */
  accountFails: boolean;
  /** Whom `auth_sign_in` signs in. */
  signsIn: Account;
  /** `auth_sign_out` fails with this text while set. */
  signOutFails: string | null;
  /**
   * While set, `auth_sign_in` puts the new session in place at once but answers only when this
   * settles: the host holds the newcomer's token before the page hears of the sign-in.
   */
  signInAnswered?: Promise<void>;
}

export interface FakePage extends PageEvents {
  hide(hidden: boolean): void;
  focus(): void;
}

function fakePage(): FakePage {
  let hidden = false;
  let listeners: { focus: () => void; visibility: () => void } | null = null;
  return {
    listen(focus, visibility) {
      listeners = { focus, visibility };
      return () => (listeners = null);
    },
    hidden: () => hidden,
    hide(value) {
      hidden = value;
      listeners?.visibility();
    },
    focus: () => listeners?.focus(),
  };
}

export interface Rig {
  readonly engine: SyncEngine;
  readonly server: FakeServer;
  readonly store: TestStore["store"];
  readonly storage: MemoryStorage;
  readonly session: Session;
  readonly hubs: FakeHub[];
  readonly page: FakePage;
  readonly statuses: SyncStatus[];
  readonly accounts: (Account | null)[];
  readonly directories: Directory[];
  readonly removed: [string, string][];
  /** Refused changes told to the user: workspace name and the server's reason. */
  readonly refused: [string, string][];
  /** Shared workspaces whose id the server gave another owner's workspace, kept as the user's own. */
  readonly replaced: string[];
  readonly presences: PresenceMap[];
  /** Console lines of the engine. */
  readonly logged: string[];
  hub(): FakeHub;
  status(): SyncStatus | undefined;
  shared(id?: string): Workspace | undefined;
  stored(): Record<string, { pending: unknown[]; version: number }>;
}

export interface RigOptions {
  readonly server?: FakeServer;
  readonly storage?: MemoryStorage;
  readonly account?: Account | null;
  readonly workspaces?: Workspace[];
  /** Makes the store over the storage as it stands (a restart). */
  readonly keepStoredList?: boolean;
}

export function rig(options: RigOptions = {}): Rig {
  const server = options.server ?? new FakeServer();
  const storage = options.storage ?? createMemoryStorage();
  const test = makeStore({
    storage,
    ...(options.keepStoredList ? {} : { workspaces: options.workspaces ?? [{ name: "Mine", todos: [] }] }),
  });
  const session: Session = {
    account: options.account === undefined ? ANN : options.account,
    expired: false,
    accountFails: false,
    signsIn: ANN,
    signOutFails: null,
  };
  const invoke = (name: string): Promise<unknown> => {
    if (name === "auth_account")
      return session.accountFails ? Promise.reject("no session") : Promise.resolve(session.account);
    if (name === "auth_token") {
      if (session.expired || session.account === null) return Promise.reject("signin_required");
      return Promise.resolve(`token:${session.account.id}`);
    }
    if (name === "auth_sign_in") {
      const account = (session.account = session.signsIn);
      session.expired = false;
      return (session.signInAnswered ?? Promise.resolve()).then(() => account);
    }
    if (name === "auth_sign_out") {
      if (session.signOutFails !== null) return Promise.reject(session.signOutFails);
      session.account = null;
      return Promise.resolve(null);
    }
    return Promise.reject(`unknown command ${name}`);
  };
  const client = new SyncClient({ base: "https://sync.test", fetch: server.fetch, invoke });
  const hubs: FakeHub[] = [];
  const page = fakePage();
  const statuses: SyncStatus[] = [];
  const accounts: (Account | null)[] = [];
  const directories: Directory[] = [];
  const removed: [string, string][] = [];
  const refused: [string, string][] = [];
  const replaced: string[] = [];
  const presences: PresenceMap[] = [];
  const logged: string[] = [];
  const log = (...args: unknown[]): void =>
    void logged.push(args.map((a) => (typeof a === "string" ? a : JSON.stringify(a))).join(" "));
  const engine = new SyncEngine(
    {
      workspaces: () => test.store.workspaces(),
      applyRemote: (change, history) => test.store.applyRemote(change, history),
      clearHistory: () => test.store.clearHistory(),
      account: (account) => accounts.push(account),
      status: (status) => statuses.push(status),
      directory: (directory) => directories.push(directory),
      removed: (name, owner) => removed.push([name, owner]),
      refused: (name, reasons) => refused.push(...reasons.map((reason): [string, string] => [name, reason])),
      replaced: (name) => replaced.push(name),
      presence: (presence) => presences.push(presence),
    },
    {
      client,
      storage,
      page,
      now: () => Date.now(),
      console: { warn: log, error: log },
      createHub: (url, token) => {
        const hub = new FakeHub(url, token);
        hubs.push(hub);
        return hub;
      },
    },
  );
  engine.localChanged(test.store.workspaces());
  test.store.subscribe((state) => engine.localChanged(state.workspaces));
  return {
    engine,
    server,
    store: test.store,
    storage,
    session,
    hubs,
    page,
    statuses,
    accounts,
    directories,
    removed,
    refused,
    replaced,
    presences,
    logged,
    hub: () => {
      const hub = hubs.at(-1);
      if (!hub) throw new Error("no hub yet");
      return hub;
    },
    status: () => statuses.at(-1),
    shared: (id = SHARED_ID) => test.store.workspaces().find((w) => w.shared?.id === id),
    stored: () => JSON.parse(storage.getItem(SHARED_SYNC_KEY) ?? "{}") as ReturnType<Rig["stored"]>,
  };
}

/** A workspace on the server that Ann owns and Bo and Cy are members of. */
export function seedShared(server: FakeServer, todos: Todo[] = [todo(1), todo(2)], id = SHARED_ID) {
  server.people = [
    { id: ANN.id, name: ANN.name },
    { id: BO.id, name: BO.name },
    { id: CY.id, name: CY.name },
  ];
  return server.seed({ id, name: "Team", owner: ANN.id, members: [ANN.id, BO.id, CY.id], todos });
}

/** Index of the shared workspace in the store's list. */
export function sharedIndex(r: Rig, id = SHARED_ID): number {
  return r.store.workspaces().findIndex((w) => w.shared?.id === id);
}

/** Text of a to-do of the shared workspace, as the user types it. */
export function typeText(r: Rig, id: number, text: string): void {
  r.store.switchWorkspace(sharedIndex(r));
  r.store.updateTodoText(id, text);
}

export const texts = (todos: readonly Todo[] | undefined): string[] => (todos ?? []).map((t) => t.text);

/** Runs what is due now under fake timers, promises included. */
export const settle = () => vi.advanceTimersByTimeAsync(0);

/** A rig on `server` (the shared workspace seeded unless it holds it), started and settled. */
export async function online(server = new FakeServer()): Promise<Rig> {
  if (!server.workspaces.has(SHARED_ID)) seedShared(server);
  const r = rig({ server });
  r.engine.start();
  await settle();
  return r;
}
