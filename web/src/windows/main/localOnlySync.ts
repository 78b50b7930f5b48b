// The sync hook's stand-in until the sync engine is joined to this window: nobody is signed in,
// nothing is shared, and whatever needs the server says that it cannot be done yet.

import type { Directory, PresenceMap, SyncEngineApi, UseSyncResult } from "../../sync/useSyncTypes";

const unavailable = () => Promise.reject(new Error("Sharing isn't available in this version of tasklark."));

const ENGINE: SyncEngineApi = {
  share: unavailable,
  setMembers: unavailable,
  update: unavailable,
  leave: unavailable,
  remove: unavailable,
  stopSharing: unavailable,
  signIn: unavailable,
  signOut: unavailable,
  unsynced: () => 0,
};

const NO_DIRECTORY: Directory = { members: [], names: new Map() };
const NO_PRESENCE: PresenceMap = new Map();
const RESULT: UseSyncResult = {
  engine: ENGINE,
  account: null,
  status: "signedOut",
  directory: NO_DIRECTORY,
  presence: NO_PRESENCE,
};

export function useLocalOnlySync(): UseSyncResult {
  return RESULT;
}
