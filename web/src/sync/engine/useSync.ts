// The main window's hook around the one sync engine: the engine reads the hook's latest inputs when it
// calls back, and its publications become the hook's result.

import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { defaultStorage } from "../../store/storage";
import type { UseSyncInput, UseSyncResult as UseSyncResultOfViews } from "../useSyncTypes";
import type { Account, Directory, PresenceMap, SyncStatus } from "./engineTypes";
import { SyncEngine, type SyncEngineOptions } from "./SyncEngine";
import { loadDirectory } from "./storedSync";

export type { UseSyncInput };

export interface UseSyncResult extends Omit<UseSyncResultOfViews, "engine"> {
  readonly engine: SyncEngine;
}

const NOBODY: PresenceMap = Object.freeze({});

/** `options` are for tests; the page uses the real client, hub and local storage. */
export function useSync(input: UseSyncInput, options: SyncEngineOptions = {}): UseSyncResult {
  const latest = useRef(input);
  latest.current = input;
  const [account, setAccount] = useState<Account | null>(null);
  const [status, setStatus] = useState<SyncStatus>("signedOut");
  const [directory, setDirectory] = useState<Directory>(() =>
    loadDirectory(options.storage ?? defaultStorage()),
  );
  const [presence, setPresence] = useState<PresenceMap>(NOBODY);
  const [engine] = useState(
    () =>
      new SyncEngine(
        {
          workspaces: () => latest.current.currentWorkspaces(),
          applyRemote: (change, historyChange) => latest.current.applyRemote(change, historyChange),
          clearHistory: () => latest.current.clearHistory(),
          removed: (name, owner) => latest.current.onRemoved(name, owner),
          refused: (name, reasons) => latest.current.onRefused(name, reasons),
          account: setAccount,
          status: setStatus,
          directory: setDirectory,
          presence: setPresence,
        },
        options,
      ),
  );

  useEffect(() => {
    engine.start();
    return () => engine.stop();
  }, [engine]);

  useEffect(() => engine.localChanged(input.workspaces), [engine, input.workspaces]);

  const workspace = input.location?.workspace ?? null;
  const todo = input.location?.todo ?? null;
  useEffect(() => {
    engine.setLocation(workspace === null ? null : { workspace, todo });
  }, [engine, workspace, todo]);

  return useMemo(
    () => ({ engine, account, status, directory, presence }),
    [engine, account, status, directory, presence],
  );
}
