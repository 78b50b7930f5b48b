// The engine's methods as the views call them, before the engine's code is loaded: a call that needs
// the engine loads it first; the others answer as an engine with nobody signed in and nothing shared.

import type { SyncEngineApi } from "../useSyncTypes";
import type { SyncEngine } from "./SyncEngine";

export interface LazyEngine extends SyncEngineApi {
  /** Loads the engine once; a load that failed is tried again by the next call. */
  load(): Promise<SyncEngine>;
  readonly loaded: SyncEngine | null;
}

export function lazyEngine(make: () => Promise<SyncEngine>): LazyEngine {
  let loaded: SyncEngine | null = null;
  let loading: Promise<SyncEngine> | null = null;
  const load = () =>
    (loading ??= make().then(
      (engine) => (loaded = engine),
      (error: unknown) => {
        loading = null;
        throw error;
      },
    ));
  return {
    get loaded() {
      return loaded;
    },
    load,
    share: async (workspace, members) => (await load()).share(workspace, members),
    setMembers: async (id, members) => (await load()).setMembers(id, members),
    update: async (id, name, color) => (await load()).update(id, name, color),
    leave: async (id) => (await load()).leave(id),
    remove: async (id) => (await load()).remove(id),
    stopSharing: async (id) => (await load()).stopSharing(id),
    signIn: async () => (await load()).signIn(),
    signOut: async () => (await load()).signOut(),
    // Nothing is queued before the engine runs: stored operations make it load at start.
    unsynced: () => loaded?.unsynced() ?? 0,
    refresh: () => loaded?.refresh() ?? Promise.resolve(),
  };
}
