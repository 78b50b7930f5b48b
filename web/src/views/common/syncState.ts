// What the views know of the account and the sync status. The sync client owns these records; the
// views need only their shape, so they stand without it.

/** The signed-in person. */
export interface Account {
  readonly id: string;
  readonly name: string;
  readonly username: string;
}

export type SyncStatus = "signedOut" | "signInRequired" | "connecting" | "online" | "offline" | "denied";
