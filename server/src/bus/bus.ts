// What instances of one deployment tell each other: `changed` frames for a user's connections, wherever
// they are, and the notes every instance hears (versions, members, presence, heartbeats). The hub speaks
// to this interface only; Redis pub/sub and PostgreSQL LISTEN/NOTIFY carry it.

import type { PresenceEntry } from "../hub/presence.ts";

export type Note =
  /** A workspace reached `version` (a cached older copy is stale). */
  | { readonly t: "version"; readonly id: string; readonly version: number }
  /**
   * The members of a workspace are now these (null: it is gone). A list too long for one message goes
   * in parts, each but the last marked `more`.
   */
  | {
      readonly t: "members";
      readonly id: string;
      readonly members: readonly string[] | null;
      readonly more?: boolean;
    }
  /** The sender's connections in `workspace` are now at these places (in parts like members). */
  | {
      readonly t: "here";
      readonly seq: number;
      readonly workspace: string;
      readonly people: readonly PresenceEntry[];
      readonly more?: boolean;
    }
  /** The sender is alive; its clock is at `seq`. */
  | { readonly t: "beat"; readonly seq: number }
  /** The sender is new or was cut off: every instance sends it what its connections are at. */
  | { readonly t: "hello"; readonly seq: number }
  /** The sender stops: its connections are gone. */
  | { readonly t: "bye" };

export interface BusListener {
  /** A frame another instance sends to the user's connections. */
  frame(user: string, text: string): void;
  /** A note of another instance. */
  note(from: string, note: Note): void;
  /** The bus was cut and is back: notes and frames of the time between are lost. */
  restored(): void;
}

export interface Bus {
  /** This instance's id on the bus; its own messages don't come back to it. */
  readonly instance: string;
  start(listener: BusListener): Promise<void>;
  /** This instance has connections of `user` (from now) or no longer has (`false`). */
  follow(user: string, following: boolean): void;
  /** Sends `text` to the connections of `users` on the other instances. */
  toUsers(users: readonly string[], text: string): void;
  /** Tells every other instance. */
  tell(note: Note): void;
  close(): Promise<void>;
}

/** The bus of a single instance: nobody else to tell. */
export class NoBus implements Bus {
  readonly instance = "single";
  async start(): Promise<void> {}
  follow(): void {}
  toUsers(): void {}
  tell(): void {}
  async close(): Promise<void> {}
}
