// Bus messages as text: the sender's instance id, a line end, then the frame or the note's JSON. A message
// that does not read as one is dropped: the bus is ours, but a bad message must not stop the hub.

import { randomUUID } from "node:crypto";
import type { Note } from "./bus.ts";

const NOTES = new Set(["version", "members", "here", "beat", "hello", "bye"]);

export const newInstanceId = (): string => randomUUID();

export function wrap(from: string, text: string): string {
  return `${from}\n${text}`;
}

/** The sender and the rest of a message, or null when it has no sender. */
export function unwrap(message: string): { from: string; text: string } | null {
  const at = message.indexOf("\n");
  if (at <= 0) return null;
  return { from: message.slice(0, at), text: message.slice(at + 1) };
}

export function readNote(text: string): Note | null {
  try {
    const note = JSON.parse(text) as unknown;
    if (typeof note !== "object" || note === null) return null;
    const t = (note as { t?: unknown }).t;
    return typeof t === "string" && NOTES.has(t) ? (note as Note) : null;
  } catch {
    return null;
  }
}
