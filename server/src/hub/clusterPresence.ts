// Who is where across instances: this instance's own connections, and what each other instance last said
// of its own. An instance that has said nothing for the timeout (killed, cut off) drops out with its
// people. Pure: the hub sends and hears the notes.

import type { Note } from "../bus/bus.ts";
import { HybridClock } from "./clock.ts";
import { Presence } from "./presence.ts";
import type { PresenceEntry, PresenceSnapshot } from "./presence.ts";

interface Remote {
  heard: number;
  readonly byWorkspace: Map<string, readonly PresenceEntry[]>;
}

export class ClusterPresence<Connection> {
  readonly clock: HybridClock;
  readonly local: Presence<Connection>;
  private readonly remote = new Map<string, Remote>();

  constructor(private readonly now: () => number = Date.now) {
    this.clock = new HybridClock(now);
    this.local = new Presence(this.clock);
  }

  /** This instance's note of where its connections in the workspace are. */
  here(workspace: string): Note {
    return { t: "here", seq: this.clock.current, workspace, people: this.local.in(workspace) };
  }

  /** Notes of every workspace this instance's connections are in (for an instance that said hello). */
  everywhere(): Note[] {
    return [...this.local.workspaces()].map((workspace) => this.here(workspace));
  }

  /** Takes another instance's note; answers the workspaces whose presence changed. */
  hear(from: string, note: Note): string[] {
    if (note.t === "bye") return this.drop(from);
    if (note.t !== "here" && note.t !== "beat" && note.t !== "hello") return [];
    this.clock.receive(note.seq);
    let remote = this.remote.get(from);
    if (remote === undefined) this.remote.set(from, (remote = { heard: 0, byWorkspace: new Map() }));
    remote.heard = this.now();
    if (note.t !== "here") return [];
    const before = remote.byWorkspace.get(note.workspace)?.length ?? 0;
    if (note.people.length === 0) remote.byWorkspace.delete(note.workspace);
    else remote.byWorkspace.set(note.workspace, note.people);
    return before === 0 && note.people.length === 0 ? [] : [note.workspace];
  }

  /** Drops the instances silent for longer than `timeoutMs`; answers the workspaces they were in. */
  expire(timeoutMs: number): string[] {
    const now = this.now();
    const touched: string[] = [];
    for (const [id, remote] of this.remote)
      if (now - remote.heard > timeoutMs) touched.push(...this.drop(id));
    return [...new Set(touched)];
  }

  /** Forgets every other instance (this one was cut off: what they said may be stale); answers where they were. */
  forgetOthers(): string[] {
    const touched = new Set<string>();
    for (const id of [...this.remote.keys()]) for (const workspace of this.drop(id)) touched.add(workspace);
    return [...touched];
  }

  /** Takes out of the workspace everyone, of any instance, who is not among `members` (all for null). */
  prune(workspace: string, members: ReadonlySet<string> | null): boolean {
    let pruned = this.local.prune(workspace, members);
    for (const remote of this.remote.values()) {
      const people = remote.byWorkspace.get(workspace);
      if (people === undefined) continue;
      const kept = people.filter((entry) => members?.has(entry.user) === true);
      if (kept.length === people.length) continue;
      pruned = true;
      if (kept.length === 0) remote.byWorkspace.delete(workspace);
      else remote.byWorkspace.set(workspace, kept);
    }
    if (pruned) this.clock.tick();
    return pruned;
  }

  snapshot(workspaces: Iterable<string>): PresenceSnapshot {
    const people: PresenceEntry[] = [];
    for (const id of workspaces) {
      people.push(...this.local.in(id));
      for (const remote of this.remote.values()) people.push(...(remote.byWorkspace.get(id) ?? []));
    }
    return { seq: this.clock.current, people };
  }

  private drop(id: string): string[] {
    const remote = this.remote.get(id);
    this.remote.delete(id);
    if (remote === undefined || remote.byWorkspace.size === 0) return [];
    this.clock.tick();
    return [...remote.byWorkspace.keys()];
  }
}
