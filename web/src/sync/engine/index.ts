export { SyncEngine, isGoneError } from "./SyncEngine";
export type { EngineClient, SyncEngineOptions } from "./SyncEngine";
export { useSync } from "./useSync";
export type { UseSyncInput, UseSyncResult } from "./useSync";
export * from "./engineTypes";
export { loadDirectory } from "./storedDirectory";
export { withSharedMeta, newSharedId } from "./sharedMeta";
