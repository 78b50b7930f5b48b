// What the to-do views know about sharing and presence. The main window provides the values from the
// sync engine; until it does, the defaults make every view behave as if nothing were shared.

import { createContext } from "preact";

/** Someone at a to-do. */
export interface PresencePerson {
  /** User id. */
  readonly id: string;
  readonly name: string;
  readonly todo: number;
}

/** To-do id → the people at it. */
export type PresenceByTodo = ReadonlyMap<number, readonly PresencePerson[]>;

export interface Sharing {
  /** The signed-in user's id. */
  readonly me: string | null;
  /** User id → display name. */
  readonly names: ReadonlyMap<string, string>;
  /** Every to-do id, at any depth, of the shared workspaces in view. */
  readonly shared: ReadonlySet<number>;
}

export const NO_PRESENCE: PresenceByTodo = new Map();
export const NO_SHARING: Sharing = { me: null, names: new Map(), shared: new Set() };

export const PresenceContext = createContext<PresenceByTodo>(NO_PRESENCE);
export const SharingContext = createContext<Sharing>(NO_SHARING);
