import { useCallback, useEffect, useState } from "preact/hooks";
import type { TodoStore } from "../../store";
import { KeptStorage } from "../../store/keptStorage";
import {
  LOCAL_STORAGE_FULL_NOTICE,
  hostTroubleNotice,
  movedUpNotice,
  startProblemNotice,
  type SaveNotice,
} from "../../store/saveNotices";
import { defaultStorage } from "../../store/storage";

type Kind = "host" | "start" | "moved" | "local";
/** The most urgent first: changes not on disk yet, then what the start could not read or mended. */
const ORDER: readonly Kind[] = ["host", "start", "moved", "local"];

export interface ShownSaveNotice extends SaveNotice {
  /** The host trouble goes by itself once the changes are saved; the others the user closes. */
  readonly onClose: (() => void) | undefined;
}

/**
 * What the main window says about saving: the host cannot keep the changes (until it can again),
 * the start passed over a damaged copy or moved up to-dos nested past the cap, local storage refused a
 * view setting.
 */
export function useSaveNotice(store: TodoStore): ShownSaveNotice | null {
  const [notices, setNotices] = useState<ReadonlyMap<Kind, SaveNotice>>(() => new Map());
  const set = useCallback((kind: Kind, notice: SaveNotice | undefined) => {
    setNotices((shown) => {
      const next = new Map(shown);
      if (notice) next.set(kind, notice);
      else next.delete(kind);
      return next;
    });
  }, []);
  useEffect(() => {
    const storage = defaultStorage();
    if (!(storage instanceof KeptStorage)) return undefined;
    if (storage.startProblem) set("start", startProblemNotice(storage.startProblem));
    const trouble = storage.host.trouble;
    if (trouble) set("host", hostTroubleNotice(trouble.error));
    return storage.host.onTrouble((now) => set("host", now && hostTroubleNotice(now.error)));
  }, [set]);
  useEffect(() => {
    if (store.movedUpAtStart > 0) set("moved", movedUpNotice(store.movedUpAtStart));
  }, [store, set]);
  useEffect(() => store.onStorageFailure(() => set("local", LOCAL_STORAGE_FULL_NOTICE)), [store, set]);
  const kind = ORDER.find((k) => notices.has(k));
  const notice = kind && notices.get(kind);
  if (!kind || !notice) return null;
  return { ...notice, onClose: kind === "host" ? undefined : () => set(kind, undefined) };
}
