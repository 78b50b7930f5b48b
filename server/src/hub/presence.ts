// Who is where on this instance: one location per hub connection. Every change ticks the instance's
// clock, so snapshots of any workspace can be ordered by their `seq`.

import type { PresenceEntry, PresenceSnapshot } from "../../../web/src/sync/serverRecords.ts";
import type { HybridClock } from "./clock.ts";

export type { PresenceEntry, PresenceSnapshot };

export class Presence<Connection> {
  private readonly byConnection = new Map<Connection, PresenceEntry>();
  private readonly byWorkspace = new Map<string, Map<Connection, PresenceEntry>>();
  constructor(private readonly clock: HybridClock) {}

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
    this.clock.tick();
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
    this.clock.tick();
    return true;
  }

  /** The entries of this instance's connections in the workspace. */
  in(workspace: string): PresenceEntry[] {
    return [...(this.byWorkspace.get(workspace)?.values() ?? [])];
  }

  /** The workspaces someone on this instance is in. */
  workspaces(): IterableIterator<string> {
    return this.byWorkspace.keys();
  }
}
