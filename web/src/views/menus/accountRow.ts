import type { Account, SyncStatus } from "../common/syncState";

export interface AccountRow {
  readonly label: string;
  readonly hint: string;
  readonly action: "signIn" | "signOut";
}

const SIGN_OUT_HINTS: Partial<Record<SyncStatus, string>> = {
  offline: "Offline · Sign out",
  denied: "No access · Sign out",
};

/** The options menu's account row: who is signed in and how sync stands, or how to sign in. */
export function accountRow(account: Pick<Account, "name"> | null, status: SyncStatus): AccountRow {
  if (account) return { label: account.name, hint: SIGN_OUT_HINTS[status] ?? "Sign out", action: "signOut" };
  return {
    label: status === "signInRequired" ? "Sign in again to sync" : "Sign in to share",
    hint: "Microsoft",
    action: "signIn",
  };
}
