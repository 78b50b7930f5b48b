// The page-to-page event by which the quick-add window hands a typed to-do to the main page.

import type { TodoFields } from "../../syntax/fields";
import { parseSmartInput } from "../../syntax/smartInput";

export const QUICK_ADD_EVENT = "quick-add";

export interface QuickAddPayload {
  /** Trimmed, inline tokens still in it. */
  readonly text: string;
  /** Into the full workspace list, pinned and unpinned, in list order. */
  readonly workspaceIndex: number;
}

/** The payload when it has the right shape, else null: any window's page can send anything. */
export function readQuickAddPayload(value: unknown): QuickAddPayload | null {
  if (typeof value !== "object" || value === null) return null;
  const text: unknown = Object.hasOwn(value, "text") ? (value as { text: unknown }).text : undefined;
  const index: unknown = Object.hasOwn(value, "workspaceIndex")
    ? (value as { workspaceIndex: unknown }).workspaceIndex
    : undefined;
  if (typeof text !== "string" || typeof index !== "number" || !Number.isSafeInteger(index)) return null;
  return { text, workspaceIndex: index };
}

/** The fields of the to-do a payload adds. */
export function quickAddFields(text: string): TodoFields {
  const parsed = parseSmartInput(text);
  return {
    text: parsed.text,
    ...(parsed.tags.length > 0 ? { tags: parsed.tags } : {}),
    priority: parsed.priority,
    recur: parsed.recur,
  };
}
