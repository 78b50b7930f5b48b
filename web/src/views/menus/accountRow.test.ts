import { describe, expect, it } from "vitest";
import { accountRow } from "./accountRow";

const ann = { name: "Ann Lee" };

describe("accountRow", () => {
  it.each([
    [ann, "offline", "Ann Lee", "Offline · Sign out", "signOut"],
    [ann, "denied", "Ann Lee", "No access · Sign out", "signOut"],
    [ann, "online", "Ann Lee", "Sign out", "signOut"],
    [ann, "connecting", "Ann Lee", "Sign out", "signOut"],
    [null, "signInRequired", "Sign in again to sync", "Microsoft", "signIn"],
    [null, "signedOut", "Sign in to share", "Microsoft", "signIn"],
    [null, "offline", "Sign in to share", "Microsoft", "signIn"],
  ] as const)("%o while %s", (account, status, label, hint, action) => {
    expect(accountRow(account, status)).toEqual({ label, hint, action });
  });
});
