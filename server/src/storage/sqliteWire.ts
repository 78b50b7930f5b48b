// Messages between the request thread and the SQLite writer thread. Changes travel with their to-dos
// already as JSON text, so nothing but strings is copied between the threads.

export type WriterChange =
  | {
      readonly type: "put";
      readonly id: string;
      readonly name: string;
      readonly color: string | null;
      readonly owner: string;
      readonly version: number;
      readonly todosJson: string;
      /** The new members, or null when they did not change. */
      readonly members: readonly string[] | null;
    }
  | { readonly type: "delete"; readonly id: string; readonly version: number }
  | { readonly type: "account"; readonly id: string; readonly name: string };

export type WriterRequest =
  | { readonly type: "commit"; readonly id: number; readonly changes: readonly WriterChange[] }
  | { readonly type: "close" };

/** `error` and SQLite's `code` (SQLITE_FULL, SQLITE_IOERR_WRITE, …) when the transaction failed. */
export type WriterReply = { readonly id: number; readonly error?: string; readonly code?: string };
