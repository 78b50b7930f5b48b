// Who is where: one location per hub connection. Every change takes a new `seq` from one counter for the
// whole server, so snapshots of any workspace can be ordered by their `seq`.

import type { PresenceEntry, PresenceSnapshot } from "../../../web/src/sync/serverRecords.ts";

export type { PresenceEntry, PresenceSnapshot };

export class Presence<Connection> {
  private readonly byConnection = new Map<Connection, PresenceEntry>();
  private readonly byWorkspace = new Map<string, Map<Connection, PresenceEntry>>();
  private seq: number;

  /** `start` is the first seq; the wall clock in ms keeps seq rising across restarts of the server. */
  constructor(start: number) {
    this.seq = start;
  }

  get current(): number {
    return this.seq;
  }

  /** Moves the connection; answers the workspaces whose presence changed (none when nothing moved). */
  set(connection: Connection, entry: PresenceEntry | null): string[] {
    const old = this.byConnection.get(connection);
    if (old?.workspace === entry?.workspace && old?.todo === entry?.todo && old?.user === entry?.user)
      return [];
    const touched = new Set<string>();
    if (old !== undefined) {
      this.byConnection.delete(connection);
      const list = this.byWorkspace.get(old.workspace);
      list?.delete(connection);
      if (list?.size === 0) this.byWorkspace.delete(old.workspace);
      touched.add(old.workspace);
    }
    if (entry !== null) {
      this.byConnection.set(connection, entry);
      let list = this.byWorkspace.get(entry.workspace);
      if (list === undefined) this.byWorkspace.set(entry.workspace, (list = new Map()));
      list.set(connection, entry);
      touched.add(entry.workspace);
    }
    this.seq += 1;
    return [...touched];
  }

  /** Removes everyone from the workspace who is not among `members` (everyone for null). */
  prune(workspace: string, members: ReadonlySet<string> | null): boolean {
    const list = this.byWorkspace.get(workspace);
    if (list === undefined) return false;
    const gone = [...list].filter(([, entry]) => members === null || !members.has(entry.user));
    if (gone.length === 0) return false;
    for (const [connection] of gone) {
      list.delete(connection);
      this.byConnection.delete(connection);
    }
    if (list.size === 0) this.byWorkspace.delete(workspace);
    this.seq += 1;
    return true;
  }

  /** The current snapshot of the given workspaces. */
  snapshot(workspaces: Iterable<string>): PresenceSnapshot {
    const people: PresenceEntry[] = [];
    for (const id of workspaces) {
      for (const entry of this.byWorkspace.get(id)?.values() ?? []) people.push(entry);
    }
    return { seq: this.seq, people };
  }
}
