// Bus messages packed for PostgreSQL's notifications, whose payload has a size limit: the sender's id, a
// line end, and a JSON array of items. Items go together while they fit; one too large alone is split
// (a frame's users into groups, a note's list into parts marked `more` that the receiver joins).

import type { Note } from "./bus.ts";
import { readNote, unwrap, wrap } from "./wire.ts";

/** Below PostgreSQL's 8000 bytes, with room for the sender's id. */
export const MAX_PAYLOAD_BYTES = 7_800;

export type Item = { readonly users: readonly string[]; readonly text: string } | { readonly note: Note };

const size = (item: Item): number => Buffer.byteLength(JSON.stringify(item)) + 1;

/** The list an item may be split along, if any. */
function listOf(item: Item): readonly unknown[] | null {
  if ("users" in item) return item.users;
  if (item.note.t === "here") return item.note.people;
  return item.note.t === "members" ? item.note.members : null;
}

/** The item with `list` in place of its own; `more` marks a part that is not the last. */
function withList(item: Item, list: unknown[], more: boolean): Item {
  if ("users" in item) return { users: list as string[], text: item.text };
  const key = item.note.t === "here" ? "people" : "members";
  return { note: { ...item.note, [key]: list, ...(more ? { more: true } : {}) } as Note };
}

/** Splits an item too large for one payload into parts that each fill one as far as they can. */
function split(item: Item): Item[] {
  if (size(item) <= MAX_PAYLOAD_BYTES) return [item];
  const list = listOf(item);
  const room = MAX_PAYLOAD_BYTES - 2 - size(withList(item, [], true));
  if (list === null) throw new Error("A bus message is too large to send.");
  const parts: unknown[][] = [[]];
  let used = 0;
  for (const element of list) {
    const bytes = Buffer.byteLength(JSON.stringify(element)) + 1;
    if (bytes > room) throw new Error("A bus message is too large to send.");
    if (used + bytes > room) {
      parts.push([]);
      used = 0;
    }
    parts.at(-1)?.push(element);
    used += bytes;
  }
  return parts.map((part, n) => withList(item, part, n < parts.length - 1));
}

export function packItems(from: string, items: readonly Item[]): string[] {
  const payloads: string[] = [];
  let batch: Item[] = [];
  let bytes = 2;
  for (const item of items.flatMap(split)) {
    const itemBytes = size(item);
    if (batch.length > 0 && bytes + itemBytes > MAX_PAYLOAD_BYTES) {
      payloads.push(wrap(from, JSON.stringify(batch)));
      batch = [];
      bytes = 2;
    }
    batch.push(item);
    bytes += itemBytes;
  }
  if (batch.length > 0) payloads.push(wrap(from, JSON.stringify(batch)));
  return payloads;
}

export function readPayload(payload: string): { from: string; items: Item[] } | null {
  const message = unwrap(payload);
  if (message === null) return null;
  try {
    const parsed = JSON.parse(message.text) as unknown;
    if (!Array.isArray(parsed)) return null;
    const items: Item[] = [];
    for (const entry of parsed as unknown[]) {
      if (typeof entry !== "object" || entry === null) continue;
      const { users, text, note } = entry as { users?: unknown; text?: unknown; note?: unknown };
      if (Array.isArray(users) && typeof text === "string")
        items.push({ users: users.filter((user): user is string => typeof user === "string"), text });
      const read = note === undefined ? null : readNote(JSON.stringify(note));
      if (read !== null) items.push({ note: read });
    }
    return { from: message.from, items };
  } catch {
    return null;
  }
}
