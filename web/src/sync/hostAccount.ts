// The account the host keeps signed in, asked of it without the sync client, so the page can learn at
// start whether it needs the sync engine at all.

import { invoke } from "../shell";
import type { Account } from "../views/common/syncState";

/** The signed-in account, or null. A failure arrives as the host's error text. */
export async function hostAccount(
  call: (name: string) => Promise<unknown> = (name) => invoke(name),
): Promise<Account | null> {
  return ((await call("auth_account")) as Account | null) ?? null;
}
