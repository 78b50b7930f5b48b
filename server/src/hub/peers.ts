// The hub's side of the bus: what this instance tells the others (its `changed` frames, versions,
// members, where its connections are, a heartbeat) and what it does with what they tell it.

import type { Bus, BusListener, Note } from "../bus/bus.ts";
import type { ClusterPresence } from "./clusterPresence.ts";
import type { PresenceEntry } from "./presence.ts";

/** What the hub does for the bus. */
export interface PeersHost {
  /** Sends the text to this instance's connections of the users. */
  sendLocal(users: readonly string[], text: string): void;
  /** The workspace's presence changed: its members here hear the snapshot. */
  presenceChanged(workspace: string): void;
  /** Another instance changed the workspace's members. */
  membersChanged(id: string, members: readonly string[] | null): void;
  /** Another instance committed this version. */
  versionSeen(id: string, version: number): void;
  /** The bus was cut and is back: what changed meanwhile is unknown here. */
  restored(): void;
}

export interface PeersTiming {
  /** How often this instance says it is alive. */
  readonly heartbeatMs: number;
  /** An instance silent this long has dropped out, and its people with it. */
  readonly timeoutMs: number;
}

export class Peers<Connection> implements BusListener {
  private timer: NodeJS.Timeout | undefined;
  /** The parts so far of notes that came in parts, by sender, kind and workspace. */
  private readonly parts = new Map<string, unknown[]>();

  constructor(
    private readonly bus: Bus,
    private readonly presence: ClusterPresence<Connection>,
    private readonly host: PeersHost,
    private readonly timing: PeersTiming,
  ) {}

  async start(): Promise<void> {
    await this.bus.start(this);
    this.bus.tell({ t: "hello", seq: this.presence.clock.tick() });
    this.timer = setInterval(() => this.beat(), this.timing.heartbeatMs);
    this.timer.unref();
  }

  follow(user: string, following: boolean): void {
    this.bus.follow(user, following);
  }

  /** A change committed here: the other instances' connections of `users` hear `text`. */
  changed(id: string, version: number, users: readonly string[], text: string): void {
    this.bus.tell({ t: "version", id, version });
    this.bus.toUsers(users, text);
  }

  members(id: string, members: readonly string[] | null): void {
    this.bus.tell({ t: "members", id, members });
  }

  /** Where this instance's connections are changed in these workspaces. */
  moved(workspaces: readonly string[]): void {
    for (const workspace of workspaces) this.bus.tell(this.presence.here(workspace));
  }

  async close(): Promise<void> {
    clearInterval(this.timer);
    this.bus.tell({ t: "bye" });
    await this.bus.close();
  }

  frame(user: string, text: string): void {
    this.host.sendLocal([user], text);
  }

  note(from: string, part: Note): void {
    const note = this.joined(from, part);
    if (note === null) return;
    switch (note.t) {
      case "version":
        return this.host.versionSeen(note.id, note.version);
      case "members":
        return this.host.membersChanged(note.id, note.members);
      case "hello":
        this.presence.hear(from, note);
        for (const here of this.presence.everywhere()) this.bus.tell(here);
        return;
      default:
        for (const workspace of this.presence.hear(from, note)) this.host.presenceChanged(workspace);
    }
  }

  restored(): void {
    for (const workspace of this.presence.forgetOthers()) this.host.presenceChanged(workspace);
    this.bus.tell({ t: "hello", seq: this.presence.clock.tick() });
    for (const here of this.presence.everywhere()) this.bus.tell(here);
    this.host.restored();
  }

  /** The whole note once its last part is in (null before), the parts' lists joined. */
  private joined(from: string, note: Note): Note | null {
    if (note.t !== "here" && note.t !== "members") return note;
    const key = `${from} ${note.t} ${note.t === "here" ? note.workspace : note.id}`;
    const list: readonly unknown[] = (note.t === "here" ? note.people : note.members) ?? [];
    const before = this.parts.get(key);
    if (note.more === true) {
      this.parts.set(key, [...(before ?? []), ...list]);
      return null;
    }
    if (before === undefined) return note;
    this.parts.delete(key);
    const whole = [...before, ...list];
    return note.t === "here"
      ? { ...note, people: whole as PresenceEntry[] }
      : { ...note, members: whole as string[] };
  }

  private beat(): void {
    this.bus.tell({ t: "beat", seq: this.presence.clock.current });
    for (const workspace of this.presence.expire(this.timing.timeoutMs)) this.host.presenceChanged(workspace);
  }
}
