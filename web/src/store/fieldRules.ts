// What a stored to-do field may hold, for every gate that takes records from outside: the store's repair
// routine and the checks of what arrives on the sync wire. Pure; the sync server bundles it too.

import { RECUR_VALUES } from "./types";
import type { Priority, RecurValue } from "./types";

export type JsonRecord = Readonly<Record<string, unknown>>;

export function isRecord(value: unknown): value is JsonRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// Own properties only: a key such as "constructor" must never be answered by a prototype.
export function field(record: JsonRecord, key: string): unknown {
  return Object.hasOwn(record, key) ? record[key] : undefined;
}

export function isTodoId(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value > 0;
}

export function isRecur(value: unknown): value is RecurValue {
  return typeof value === "string" && (RECUR_VALUES as readonly string[]).includes(value);
}

export function isPriority(value: unknown): value is Priority {
  return value === 1 || value === 2 || value === 3;
}

/** A non-negative safe integer: `doneAt` (ms since the epoch) and `originalIndex`. */
export function isCount(value: unknown): value is number {
  return typeof value === "number" && Number.isSafeInteger(value) && value >= 0;
}
