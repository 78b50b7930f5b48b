// The directory: every account that has called the server, by id, kept in the database with a version
// that grows with every account written (by any instance). GET /api/state answers it sorted by name,
// which at a hundred thousand accounts takes a second and megabytes to make: the sorted text is made
// once per version of the directory and cut per caller, and the answer carries an ETag made of that
// version, so every instance on one database answers one state with one ETag.

import { createHash } from "node:crypto";
import type { Account, Storage } from "../storage/storage.ts";

interface Sorted {
  readonly version: number;
  /** The JSON list of every account, sorted by name (then id). */
  readonly people: string;
  /** Where each account's element is in `people`. */
  readonly spans: ReadonlyMap<string, readonly [number, number]>;
}

export class Directory {
  /** The accounts as of `version`. */
  private readonly accounts = new Map<string, Account>();
  private version = 0;
  private loaded = false;
  /** Accounts this instance is writing, by id: known at once, answered once written. */
  private readonly noted = new Map<string, Account>();
  private readonly writes = new Set<Promise<unknown>>();
  private refreshing: Promise<void> | undefined;
  private sorted: Sorted | undefined;

  constructor(private readonly storage: Storage) {}

  get(id: string): Account | undefined {
    return this.noted.get(id) ?? this.accounts.get(id);
  }

  /** Notes an account being written; a failed write forgets it, so the next request writes it again. */
  note(account: Account, written: Promise<unknown>): void {
    this.noted.set(account.id, account);
    const settled = written.then(
      () => undefined,
      () => {
        if (this.noted.get(account.id) === account) this.noted.delete(account.id);
      },
    );
    this.writes.add(settled);
    void settled.then(() => this.writes.delete(settled));
  }

  /** Reads what was written since the last read (everything at the first). */
  refresh(): Promise<void> {
    this.refreshing ??= (async () => {
      try {
        if (this.loaded && (await this.storage.directoryVersion()) === this.version) return;
        const read = await this.storage.directory(this.loaded ? this.version : undefined);
        for (const account of read.accounts) {
          this.accounts.set(account.id, account);
          if (this.noted.get(account.id)?.name === account.name) this.noted.delete(account.id);
        }
        this.version = read.version;
        this.loaded = true;
      } finally {
        this.refreshing = undefined;
      }
    })();
    return this.refreshing;
  }

  /**
   * The text of the caller's state: `members` (everyone but the caller), `people` and the caller's
   * workspaces; and its ETag, which changes whenever any of them does. Accounts this instance is
   * writing are in it once written.
   */
  async answer(
    caller: string,
    workspaces: () => Promise<readonly { id: string; version: number }[]>,
  ): Promise<{ text: string; etag: string }> {
    await Promise.all(this.writes);
    // A read under way may have started before those writes ended.
    await this.refreshing;
    await this.refresh();
    const { version, people, spans } = this.sortedNow();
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
    const listed = JSON.stringify(await workspaces());
    const text = `{"members":${members},"people":${people},"workspaces":${listed}}`;
    const hash = createHash("sha256").update(caller).update("\n").update(listed).digest("base64url");
    return { text, etag: `"${version}.${hash.slice(0, 22)}"` };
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
