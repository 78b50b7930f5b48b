// The main page's storage: the kept keys are held in memory from the copy of record, every write of
// them goes to the host, and local storage gets them too as far as it takes them (the other windows
// read it there). Other keys are local storage's alone.

import { HOST_KEPT_KEYS, HOST_ONLY_KEYS, HostSender, type HostInvoke } from "./hostCopy";
import type { CopySource, StartingCopy } from "./startingCopy";
import type { StorageLike } from "./storage";
import { KEPT_VERSIONS_KEY, WORKSPACES_BACKUP_KEY, WORKSPACES_KEY } from "./storageKeys";

type Log = Pick<Console, "error">;

/** What the start could not read, for the user. */
export interface StartProblem {
  /** A list passed over (now kept aside by the host), or none. */
  readonly setAside: CopySource | undefined;
  /** Whether a readable list was found at all. */
  readonly listFound: boolean;
  /** The host's words when it could not read its copy. */
  readonly hostError: string | undefined;
}

export class KeptStorage implements StorageLike {
  readonly host: HostSender;
  readonly startProblem: StartProblem | undefined;
  private readonly values: Map<string, string>;
  private readonly localVersions: Map<string, number>;
  private version: number;
  /** The length of the text local storage last refused for a key: as long or longer is not tried again. */
  private readonly refused = new Map<string, number>();

  constructor(
    private readonly local: StorageLike,
    invoke: HostInvoke,
    start: StartingCopy,
    private readonly log: Log,
    timers?: Pick<typeof globalThis, "setTimeout" | "clearTimeout">,
  ) {
    this.host = new HostSender(invoke, log, timers);
    this.values = new Map(start.values);
    this.localVersions = new Map(start.localVersions);
    this.version = start.version;
    if (start.setAside.length > 0 || start.hostError !== undefined)
      this.startProblem = {
        setAside: start.setAside[0]?.source,
        listFound: start.values.has(WORKSPACES_KEY),
        hostError: start.hostError,
      };
    // A list passed over is kept aside by the host before anything is written over it.
    // Of two, the newer: the host keeps one backup.
    const [aside] = start.setAside;
    if (aside) {
      this.host.holdUntilKept(WORKSPACES_KEY, WORKSPACES_BACKUP_KEY);
      this.setItem(WORKSPACES_BACKUP_KEY, aside.text);
    }
    this.moveOldBackup();
    for (const key of HOST_KEPT_KEYS) {
      const value = this.values.get(key);
      const version = start.versions.get(key) ?? 0;
      if (value === undefined) continue;
      // The copy of record where either copy lacks it: local storage's was newer than the host's,
      // or the host's newer than local storage's.
      if (start.hostBehind.has(key)) this.host.send(key, value, version);
      if (this.readLocal(key) !== value) this.toLocal(key, value, version);
    }
  }

  getItem(key: string): string | null {
    if (HOST_KEPT_KEYS.has(key) || HOST_ONLY_KEYS.has(key)) return this.values.get(key) ?? null;
    return this.local.getItem(key);
  }

  setItem(key: string, value: string): void {
    if (!HOST_KEPT_KEYS.has(key) && !HOST_ONLY_KEYS.has(key)) return this.local.setItem(key, value);
    const text = String(value);
    // Each change of the list writes the unchanged index again.
    if (this.values.get(key) === text) return;
    this.values.set(key, text);
    this.version += 1;
    this.host.send(key, text, this.version);
    if (HOST_KEPT_KEYS.has(key)) this.toLocal(key, text, this.version);
  }

  removeItem(key: string): void {
    if (!HOST_KEPT_KEYS.has(key) && !HOST_ONLY_KEYS.has(key)) return this.local.removeItem(key);
    if (!this.values.delete(key)) return;
    this.version += 1;
    this.host.send(key, null, this.version);
    if (!HOST_KEPT_KEYS.has(key)) return;
    this.refused.delete(key);
    try {
      this.local.removeItem(key);
      this.localVersions.delete(key);
      this.writeLocalVersions();
    } catch (error) {
      this.log.error(`tasklark: local storage could not remove ${key}`, error);
    }
  }

  /**
   * Older versions kept the unreadable list's text in local storage, where it takes the list's room.
   * The host keeps the one backup now, the newer of two: local storage's goes once the host holds one.
   */
  private moveOldBackup(): void {
    const old = this.readLocal(WORKSPACES_BACKUP_KEY);
    if (old === null) return;
    const drop = () => {
      try {
        this.local.removeItem(WORKSPACES_BACKUP_KEY);
      } catch (error) {
        this.log.error(`tasklark: local storage could not remove ${WORKSPACES_BACKUP_KEY}`, error);
      }
    };
    if (this.values.has(WORKSPACES_BACKUP_KEY)) return drop();
    this.setItem(WORKSPACES_BACKUP_KEY, old);
    this.host.afterKept(WORKSPACES_BACKUP_KEY, drop);
  }

  private readLocal(key: string): string | null {
    try {
      return this.local.getItem(key);
    } catch {
      return null;
    }
  }

  /**
   * Local storage is the other windows' channel and a second copy; a write it refuses (its quota)
   * costs nothing more until the text is shorter, and the host has it anyway.
   */
  private toLocal(key: string, text: string, version: number): void {
    const refused = this.refused.get(key);
    if (refused !== undefined && text.length >= refused) return;
    try {
      this.local.setItem(key, text);
    } catch (error) {
      this.refused.set(key, text.length);
      this.log.error(
        `tasklark: local storage refused ${key} (${text.length} characters); the host keeps it`,
        error,
      );
      return;
    }
    this.refused.delete(key);
    this.localVersions.set(key, version);
    this.writeLocalVersions();
  }

  private writeLocalVersions(): void {
    try {
      this.local.setItem(KEPT_VERSIONS_KEY, JSON.stringify(Object.fromEntries(this.localVersions)));
    } catch {
      // Local storage is full: its copies then count as older than they are, never as newer.
    }
  }
}
