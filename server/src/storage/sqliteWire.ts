// Messages between the request thread and the SQLite writer thread. Changes travel with their to-dos
// already as JSON text, so nothing but strings is copied between the threads.

import type { Base } from "./storage.ts";

export type WriterChange =
  | {
      readonly type: "put";
      readonly id: string;
      readonly name: string;
      readonly color: string | null;
      readonly owner: string;
      readonly todosJson: string;
      /** The new members, or null when they did not change. */
      readonly members: readonly string[] | null;
      readonly base: Base;
    }
  | { readonly type: "delete"; readonly id: string; readonly base: Base }
  | { readonly type: "account"; readonly id: string; readonly name: string };

export type WriterRequest =
  | { readonly type: "commit"; readonly id: number; readonly changes: readonly WriterChange[] }
  | { readonly type: "close" };

/**
 * The versions the changes took (null: base no longer held); or `error` and SQLite's `code`
 * (SQLITE_FULL, SQLITE_IOERR_WRITE, …) when the transaction failed.
 */
export type WriterReply =
  | { readonly id: number; readonly versions: readonly (number | null)[] }
  | { readonly id: number; readonly error: string; readonly code?: string };
