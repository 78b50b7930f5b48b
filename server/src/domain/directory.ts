// The directory: every account that has called the server, by id. GET /api/state answers it sorted by
// name, which at a hundred thousand accounts takes a second and megabytes to make: the sorted text is
// made once per version of the directory and cut per caller, and the answer carries an ETag.

import { createHash, randomBytes } from "node:crypto";
import type { Account } from "../storage/storage.ts";

interface Sorted {
  readonly version: number;
  /** The JSON list of every account, sorted by name (then id). */
  readonly people: string;
  /** Where each account's element is in `people`. */
  readonly spans: ReadonlyMap<string, readonly [number, number]>;
}

export class Directory {
  private readonly accounts = new Map<string, Account>();
  private version = 0;
  /** Tells the ETags of one run of the server from another's, whose versions start again at 0. */
  private readonly run = randomBytes(6).toString("base64url");
  private sorted: Sorted | undefined;

  constructor(accounts: Iterable<Account>) {
    for (const account of accounts) this.accounts.set(account.id, account);
  }

  get(id: string): Account | undefined {
    return this.accounts.get(id);
  }

  set(account: Account): void {
    this.accounts.set(account.id, account);
    this.version += 1;
  }

  delete(id: string): void {
    if (this.accounts.delete(id)) this.version += 1;
  }

  /**
   * The text of the caller's state: `members` (everyone but the caller), `people` and the caller's
   * workspaces; and its ETag, which changes whenever any of them does.
   */
  answer(
    caller: string,
    workspaces: readonly { id: string; version: number }[],
  ): { text: string; etag: string } {
    const { people, spans } = this.sortedNow();
    const span = spans.get(caller);
    let members = people;
    if (span !== undefined) {
      const [start, end] = span;
      // The element and one comma beside it.
      members =
        start === 1
          ? people.slice(0, 1) + people.slice(end + (end < people.length - 1 ? 1 : 0))
          : people.slice(0, start - 1) + people.slice(end);
    }
    const listed = JSON.stringify(workspaces);
    const text = `{"members":${members},"people":${people},"workspaces":${listed}}`;
    const hash = createHash("sha256").update(caller).update("\n").update(listed).digest("base64url");
    return { text, etag: `"${this.run}.${this.version}.${hash.slice(0, 22)}"` };
  }

  private sortedNow(): Sorted {
    if (this.sorted?.version === this.version) return this.sorted;
    const list = [...this.accounts.values()].sort(
      (a, b) => a.name.localeCompare(b.name) || a.id.localeCompare(b.id),
    );
    const spans = new Map<string, readonly [number, number]>();
    let people = "[";
    for (const account of list) {
      if (people.length > 1) people += ",";
      const start = people.length;
      people += JSON.stringify({ id: account.id, name: account.name });
      spans.set(account.id, [start, people.length]);
    }
    people += "]";
    this.sorted = { version: this.version, people, spans };
    return this.sorted;
  }
}
