// The records the sync server answers, read strictly before they reach a caller. A snapshot's to-dos go
// through the store's one repair routine, as every tree from outside does.

import { field, isCount, isRecord } from "../store/fieldRules";
import { repairWorkspaces } from "../store/repair";
import type { Todo } from "../store/types";
import { BadAnswerError } from "./errors";

export interface Person {
  readonly id: string;
  readonly name: string;
}

export interface WorkspaceSnapshot {
  /** The shared workspace's UUID. */
  readonly id: string;
  readonly name: string;
  /** Only when the server has a colour that is one. */
  readonly color?: string;
  /** User id of the owner. */
  readonly owner: string;
  /** User ids of every member, the owner's included. */
  readonly members: readonly string[];
  /** Grows with every change on the server. */
  readonly version: number;
  readonly todos: readonly Todo[];
}

export interface ServerWorkspace {
  readonly id: string;
  readonly version: number;
}

export interface ServerState {
  /** The people the user may share with. */
  readonly members: readonly Person[];
  /** Everybody whose name the user may see. */
  readonly people: readonly Person[];
  /** Every shared workspace the user belongs to. */
  readonly workspaces: readonly ServerWorkspace[];
}

/** Where one person is, as the hub tells it. */
export interface PresenceEntry {
  readonly user: string;
  readonly workspace: string;
  readonly todo: number | null;
}

/** The people of a workspace at one moment; a higher `seq` is newer. */
export interface PresenceSnapshot {
  readonly seq: number;
  readonly people: readonly PresenceEntry[];
}

type JsonRecord = Readonly<Record<string, unknown>>;

function record(value: unknown, what: string): JsonRecord {
  if (!isRecord(value)) throw new BadAnswerError(`The tasklark server sent ${what} that is not an object`);
  return value;
}

function text(from: JsonRecord, key: string, what: string): string {
  const value = field(from, key);
  if (typeof value !== "string")
    throw new BadAnswerError(`The tasklark server sent ${what} whose ${key} is not a text`);
  return value;
}

function list(from: JsonRecord, key: string, what: string): readonly unknown[] {
  const value = field(from, key);
  if (!Array.isArray(value))
    throw new BadAnswerError(`The tasklark server sent ${what} whose ${key} is not a list`);
  return value;
}

function version(from: JsonRecord, what: string): number {
  const value = field(from, "version");
  if (!isCount(value))
    throw new BadAnswerError(`The tasklark server sent ${what} whose version is not a number`);
  return value;
}

export interface SnapshotOptions {
  /** Source of ids for to-dos whose id the repair has to replace. */
  readonly newId?: () => number;
  /** The workspace's to-dos as last read (the record's server copy): what did not change keeps them. */
  readonly known?: readonly Todo[];
}

export function readSnapshot(value: unknown, options: SnapshotOptions = {}): WorkspaceSnapshot {
  const what = "a workspace";
  const snapshot = record(value, what);
  const members = list(snapshot, "members", what);
  if (!members.every((member) => typeof member === "string")) {
    throw new BadAnswerError("The tasklark server sent a workspace whose members are not all user ids");
  }
  const rawTodos = field(snapshot, "todos") ?? [];
  // A list that is not one would repair to an empty workspace; refusing it keeps the local copy.
  if (!Array.isArray(rawTodos))
    throw new BadAnswerError("The tasklark server sent a workspace whose todos is not a list");
  const color = field(snapshot, "color");
  const [repaired] = repairWorkspaces(
    [{ name: text(snapshot, "name", what), todos: rawTodos, ...(color === "" ? {} : { color }) }],
    options,
  ).workspaces;
  return {
    id: text(snapshot, "id", what),
    name: repaired?.name ?? "",
    ...(repaired?.color === undefined ? {} : { color: repaired.color }),
    owner: text(snapshot, "owner", what),
    members: members as string[],
    version: version(snapshot, what),
    todos: repaired?.todos ?? [],
  };
}

function readPeople(from: JsonRecord, key: string): Person[] {
  return list(from, key, "its state").map((item) => {
    const person = record(item, "a person");
    return { id: text(person, "id", "a person"), name: text(person, "name", "a person") };
  });
}

export function readServerState(value: unknown): ServerState {
  const state = record(value, "its state");
  return {
    members: readPeople(state, "members"),
    people: readPeople(state, "people"),
    workspaces: list(state, "workspaces", "its state").map((item) => {
      const entry = record(item, "a workspace entry");
      return { id: text(entry, "id", "a workspace entry"), version: version(entry, "a workspace entry") };
    }),
  };
}
