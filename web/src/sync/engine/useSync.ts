// The main window's hook around the one sync engine: the engine reads the hook's latest inputs when it
// calls back, and its publications become the hook's result. The engine's code is a chunk of its own,
// loaded when there is something to sync: an account the host keeps, a shared workspace, records kept
// from an earlier run, or a sign-in. Until then the hook answers as a signed-out engine would.

import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { defaultStorage } from "../../store/storage";
import { hostAccount } from "../hostAccount";
import type { UseSyncInput, UseSyncResult as UseSyncResultOfViews } from "../useSyncTypes";
import { holdsSharedWorkspace, needsEngine } from "./engineNeeded";
import type { Account, Directory, PresenceMap, SyncStatus } from "./engineTypes";
import { keepBases } from "./keptBases";
import { lazyEngine, type LazyEngine } from "./lazyEngine";
import { SameRoots } from "./sameRoots";
import type { SyncEngine, SyncEngineOptions } from "./SyncEngine";
import { loadDirectory, moveDirectoryOut } from "./storedDirectory";

export type { UseSyncInput };

export interface UseSyncResult extends Omit<UseSyncResultOfViews, "engine"> {
  readonly engine: LazyEngine;
}

const NOBODY: PresenceMap = Object.freeze({});

interface Life {
  mounted: boolean;
  account: Promise<Account | null> | undefined;
  engine: SyncEngine | null;
}

/** `options` are for tests; the page uses the real client, hub and local storage. */
export function useSync(input: UseSyncInput, options: SyncEngineOptions = {}): UseSyncResult {
  const latest = useRef(input);
  latest.current = input;
  // The first render's options stand, as the engine's own always did. Its list is the one the store
  // loaded, which the stored records point into; edits made while the engine loads are diffed against it.
  const [given] = useState(() => ({
    ...options,
    storage: options.storage ?? defaultStorage(),
    storedList: options.storedList ?? input.workspaces,
  }));
  const [account, setAccount] = useState<Account | null>(null);
  const [status, setStatus] = useState<SyncStatus>("signedOut");
  const [directory, setDirectory] = useState<Directory>(() => {
    moveDirectoryOut(typeof window === "undefined" ? undefined : window.localStorage, given.storage);
    return loadDirectory(given.storage);
  });
  const [presence, setPresence] = useState<PresenceMap>(NOBODY);
  const [engine, setEngine] = useState<SyncEngine | null>(null);
  // The host's account is asked once at start, and the engine starts from that answer.
  const life = useRef<Life>({ mounted: false, account: undefined, engine: null });
  const [lazy] = useState(() =>
    lazyEngine(async () => {
      const { SyncEngine } = await import("./SyncEngine");
      const made = new SyncEngine(
        {
          workspaces: () => latest.current.currentWorkspaces(),
          applyRemote: (change, historyChange) => latest.current.applyRemote(change, historyChange),
          clearHistory: () => latest.current.clearHistory(),
          removed: (name, owner) => latest.current.onRemoved(name, owner),
          refused: (name, reasons) => latest.current.onRefused(name, reasons),
          replaced: (name) => latest.current.onReplaced(name),
          account: setAccount,
          status: setStatus,
          directory: setDirectory,
          presence: setPresence,
        },
        given,
      );
      if (life.current.mounted) {
        life.current.engine = made;
        made.start(life.current.account);
        setEngine(made);
      }
      return made;
    }),
  );
  const [load] = useState(
    () => () =>
      void lazy.load().catch((error: unknown) => {
        (given.console ?? console).error("tasklark: the sync engine did not load", error);
      }),
  );

  useEffect(() => {
    const current = life.current;
    const answer = (given.client ? given.client.fetchAccount() : hostAccount()).catch(() => null);
    Object.assign(current, { mounted: true, account: answer });
    if (needsEngine(latest.current.currentWorkspaces(), given.storage)) load();
    else void answer.then((known) => known !== null && current.mounted && load());
    return () => {
      current.mounted = false;
      current.engine?.stop();
    };
  }, [given, load]);

  // The list of each render reaches the engine once it runs: its first one holds every edit made
  // while the engine loaded. A shared workspace that turns up (an import) is a reason to load it.
  const [roots] = useState(() => new SameRoots());
  useEffect(() => {
    if (engine) {
      engine.localChanged(input.workspaces);
      return;
    }
    keepBases(given.storage, given.storedList, input.workspaces, roots);
    if (holdsSharedWorkspace(input.workspaces)) load();
  }, [engine, load, input.workspaces, given, roots]);

  const workspace = input.location?.workspace ?? null;
  const todo = input.location?.todo ?? null;
  useEffect(() => {
    engine?.setLocation(workspace === null ? null : { workspace, todo });
  }, [engine, workspace, todo]);

  return useMemo(
    () => ({ engine: lazy, account, status, directory, presence }),
    [lazy, account, status, directory, presence],
  );
}
