import { describe, expect, it, vi } from "vitest";
import {
  HOST_RETRY_MS,
  HostSender,
  SPLICE_FROM,
  readHostCopy,
  textChange,
  type HostInvoke,
} from "./hostCopy";
import { KeptStorage } from "./keptStorage";
import { startingCopy } from "./startingCopy";
import { createMemoryStorage, type StorageLike } from "./storage";
import {
  CURRENT_WORKSPACE_INDEX_KEY,
  KEPT_VERSIONS_KEY,
  SHARED_SYNC_KEY,
  THEME_KEY,
  WORKSPACES_BACKUP_KEY,
  WORKSPACES_KEY,
} from "./storageKeys";

/** A host that keeps what it is sent with its versions, as the program's page_store commands do. */
function fakeHost(initial: Record<string, string> = {}, initialVersions: Record<string, number> = {}) {
  const kept = new Map(Object.entries(initial));
  const versions = new Map(Object.entries(initialVersions));
  const calls: [string, Record<string, unknown> | undefined][] = [];
  let refusal: string | undefined;
  const invoke: HostInvoke = (name, args) => {
    calls.push([name, args]);
    if (name === "page_store_read") return Promise.resolve(Object.fromEntries(kept));
    if (name === "page_store_versions") return Promise.resolve(Object.fromEntries(versions));
    const { key, version } = args as { key: string; version?: number };
    let value: string | null;
    if (name === "page_store_splice") {
      const { at, remove, insert, base, length } = args as {
        at: number;
        remove: number;
        insert: string;
        base: number;
        length: number;
      };
      const text = kept.get(key);
      if (text === undefined || text.length !== base) return Promise.reject("another text");
      value = `${text.slice(0, at)}${insert}${text.slice(at + remove)}`;
      if (value.length !== length) return Promise.reject("another length");
    } else {
      value = (args as { value: string | null }).value;
    }
    // A full disk: the previous copy stays.
    if (refusal !== undefined && value !== null) return Promise.reject(refusal);
    if (value === null) {
      kept.delete(key);
      versions.delete(key);
    } else {
      kept.set(key, value);
      if (version !== undefined) versions.set(key, version);
    }
    return Promise.resolve(null);
  };
  return {
    kept,
    versions,
    calls,
    invoke,
    refuse: (words: string | undefined) => void (refusal = words),
  };
}

const quiet = () => ({ error: vi.fn() });
const list = (...texts: string[]) =>
  JSON.stringify([
    { name: "TODO", todos: texts.map((text, i) => ({ id: i + 1, text, done: false, subtodos: [] })) },
  ]);

async function keptOver(local: StorageLike, host: ReturnType<typeof fakeHost>, log = quiet()) {
  return new KeptStorage(local, host.invoke, startingCopy(local, await readHostCopy(host.invoke)), log);
}

describe("the kept keys go to the host, the copy of record", () => {
  it("sends every write and removal of a kept key, in order, with rising versions, and nothing else", async () => {
    const host = fakeHost();
    const storage = await keptOver(createMemoryStorage(), host);
    storage.setItem(WORKSPACES_KEY, "[1]");
    storage.setItem(THEME_KEY, "dark");
    storage.setItem(SHARED_SYNC_KEY, "{}");
    storage.setItem(WORKSPACES_KEY, "[1,2]");
    storage.removeItem(SHARED_SYNC_KEY);
    expect(host.calls.slice(2)).toEqual([
      ["page_store_set", { key: WORKSPACES_KEY, value: "[1]", version: 1 }],
      ["page_store_set", { key: SHARED_SYNC_KEY, value: "{}", version: 2 }],
      ["page_store_set", { key: WORKSPACES_KEY, value: "[1,2]", version: 3 }],
      ["page_store_set", { key: SHARED_SYNC_KEY, value: null, version: 4 }],
    ]);
    expect(storage.getItem(WORKSPACES_KEY)).toBe("[1,2]");
    expect(storage.getItem(THEME_KEY)).toBe("dark");
  });

  // Every keystroke writes the current index again.
  it("sends no write of the text the key already holds", async () => {
    const host = fakeHost();
    const storage = await keptOver(createMemoryStorage(), host);
    for (const index of ["0", "0", "1", "1", "0"]) storage.setItem(CURRENT_WORKSPACE_INDEX_KEY, index);
    expect(host.calls.slice(2).map(([, args]) => args?.value)).toEqual(["0", "1", "0"]);
  });

  // The web engine's quota (5,242,880 UTF-16 units an origin) or any other refusal of local storage.
  it("keeps what local storage refuses in memory and on the host, and stops asking local storage", async () => {
    const local = createMemoryStorage();
    const setItem = local.setItem;
    const tried: number[] = [];
    local.setItem = (key, value) => {
      if (key === WORKSPACES_KEY) tried.push(value.length);
      if (key === WORKSPACES_KEY && value.length > 10) throw new DOMException("full", "QuotaExceededError");
      setItem(key, value);
    };
    const host = fakeHost();
    const log = quiet();
    const storage = await keptOver(local, host, log);
    storage.setItem(WORKSPACES_KEY, list("a"));
    storage.setItem(WORKSPACES_KEY, list("ab"));
    storage.setItem(WORKSPACES_KEY, list("abc"));
    expect(storage.getItem(WORKSPACES_KEY)).toBe(list("abc"));
    await vi.waitFor(() => expect(host.kept.get(WORKSPACES_KEY)).toBe(list("abc")));
    // One refusal costs one try: the longer texts after it are not offered; a shorter one is.
    expect(tried).toEqual([list("a").length]);
    storage.setItem(WORKSPACES_KEY, "[]");
    expect(local.getItem(WORKSPACES_KEY)).toBe("[]");
    expect(log.error).toHaveBeenCalledTimes(1);
  });
});

describe("a write the host cannot keep", () => {
  it("is said, keeps the host's previous copy, and goes again until the host keeps it", async () => {
    vi.useFakeTimers();
    try {
      const host = fakeHost({ [WORKSPACES_KEY]: list("old") }, { [WORKSPACES_KEY]: 4 });
      const storage = await keptOver(createMemoryStorage(), host);
      const troubles: unknown[] = [];
      storage.host.onTrouble((trouble) => troubles.push(trouble));
      host.refuse("/data/page-store/workspaces: No space left on device");
      storage.setItem(WORKSPACES_KEY, list("old", "new"));
      await vi.waitFor(() => expect(troubles).toHaveLength(1));
      expect(storage.host.trouble).toEqual({
        key: WORKSPACES_KEY,
        error: "/data/page-store/workspaces: No space left on device",
      });
      // Typing on while the disk is full sends nothing; the page keeps it.
      const sent = host.calls.length;
      storage.setItem(WORKSPACES_KEY, list("old", "new", "newer"));
      expect(host.calls).toHaveLength(sent);
      expect(host.kept.get(WORKSPACES_KEY)).toBe(list("old"));
      expect(host.versions.get(WORKSPACES_KEY)).toBe(4);
      // Still full at the retry; freed at the next.
      await vi.advanceTimersByTimeAsync(HOST_RETRY_MS);
      expect(host.calls).toHaveLength(sent + 1);
      host.refuse(undefined);
      await vi.advanceTimersByTimeAsync(HOST_RETRY_MS);
      expect(host.kept.get(WORKSPACES_KEY)).toBe(list("old", "new", "newer"));
      expect(host.versions.get(WORKSPACES_KEY)).toBe(6);
      expect(storage.host.trouble).toBeUndefined();
      expect(troubles.at(-1)).toBeUndefined();
      await vi.advanceTimersByTimeAsync(HOST_RETRY_MS * 3);
      expect(host.calls).toHaveLength(sent + 2);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("the copy the page starts from", () => {
  const good = list("milk", "eggs");
  const older = list("milk");
  const localWith = (entries: Record<string, string>) => createMemoryStorage(Object.entries(entries));

  it.each([
    // Local storage commits in batches: after a kill it holds an older list than the host.
    [
      "the host's, newer",
      { [WORKSPACES_KEY]: older, [KEPT_VERSIONS_KEY]: '{"workspaces":3}' },
      [good, 5],
      good,
      "host",
    ],
    ["the host's when local storage lost everything", {}, [good, 5], good, "host"],
    [
      "the host's when both are as new",
      { [WORKSPACES_KEY]: older, [KEPT_VERSIONS_KEY]: '{"workspaces":5}' },
      [good, 5],
      good,
      "host",
    ],
    // The host could not write (a read-only page-store/) while local storage could.
    [
      "local storage's, newer",
      { [WORKSPACES_KEY]: good, [KEPT_VERSIONS_KEY]: '{"workspaces":7}' },
      [older, 5],
      good,
      "local",
    ],
    ["local storage's when the host has none", { [WORKSPACES_KEY]: good }, undefined, good, "local"],
  ] as const)("is %s", async (_, local, hostCopy, shown, from) => {
    const storage = localWith(local);
    const host = fakeHost(
      hostCopy ? { [WORKSPACES_KEY]: hostCopy[0] } : {},
      hostCopy ? { [WORKSPACES_KEY]: hostCopy[1] } : {},
    );
    const kept = await keptOver(storage, host);
    expect(kept.getItem(WORKSPACES_KEY)).toBe(shown);
    expect(kept.startProblem).toBeUndefined();
    // Both copies hold it now.
    expect(storage.getItem(WORKSPACES_KEY)).toBe(shown);
    await vi.waitFor(() => expect(host.kept.get(WORKSPACES_KEY)).toBe(shown));
    expect(host.calls.some(([name]) => name === "page_store_set")).toBe(from === "local");
  });

  it.each([
    ["garbage", "\u0000\u0001garbage"],
    ["a list cut short", good.slice(0, good.length / 2)],
    ["no list", '{"name":"TODO"}'],
  ])(
    "passes over a host copy that is %s, keeps it aside before anything is written over it, and says so",
    async (_, damaged) => {
      const storage = localWith({ [WORKSPACES_KEY]: good });
      const host = fakeHost({ [WORKSPACES_KEY]: damaged }, { [WORKSPACES_KEY]: 9 });
      const kept = await keptOver(storage, host);
      expect(kept.getItem(WORKSPACES_KEY)).toBe(good);
      expect(kept.startProblem).toEqual({ setAside: "host", listFound: true, hostError: undefined });
      await vi.waitFor(() => expect(host.kept.get(WORKSPACES_KEY)).toBe(good));
      expect(host.kept.get(WORKSPACES_BACKUP_KEY)).toBe(damaged);
      const writes = host.calls.filter(([name]) => name === "page_store_set").map(([, args]) => args?.key);
      expect(writes).toEqual([WORKSPACES_BACKUP_KEY, WORKSPACES_KEY]);
      // Local storage never holds the damaged text, nor a second copy of it.
      expect(storage.getItem(WORKSPACES_BACKUP_KEY)).toBeNull();
    },
  );

  it("starts empty and says so when neither copy can be read, the list kept aside until the host has it", async () => {
    const storage = localWith({ [WORKSPACES_KEY]: "[{" });
    const host = fakeHost({ [WORKSPACES_KEY]: "[{]" });
    host.refuse("No space left on device");
    const kept = await keptOver(storage, host);
    expect(kept.getItem(WORKSPACES_KEY)).toBeNull();
    expect(kept.startProblem).toMatchObject({ setAside: "host", listFound: false });
    // The first change does not go over the damaged copy while the backup is not kept.
    kept.setItem(WORKSPACES_KEY, good);
    await vi.waitFor(() => expect(kept.host.trouble).toBeDefined());
    expect(
      host.calls.filter(([name, args]) => name === "page_store_set" && args?.key === WORKSPACES_KEY),
    ).toEqual([]);
    expect(host.kept.get(WORKSPACES_KEY)).toBe("[{]");
  });

  it("is local storage's, and says why, when the host cannot read its copy", async () => {
    const storage = localWith({ [WORKSPACES_KEY]: good });
    const start = startingCopy(
      storage,
      await readHostCopy(() => Promise.reject("page-store: Permission denied")),
    );
    const kept = new KeptStorage(storage, () => Promise.resolve(null), start, quiet());
    expect(kept.getItem(WORKSPACES_KEY)).toBe(good);
    expect(kept.startProblem).toEqual({
      setAside: undefined,
      listFound: true,
      hostError: "page-store: Permission denied",
    });
  });
});

describe("a long kept text goes to the host as its change", () => {
  const long = (middle: string) => `[${"x".repeat(SPLICE_FROM)}${middle}${"y".repeat(SPLICE_FROM)}]`;

  it.each([
    ["the same text", long("milk"), long("milk")],
    ["a letter typed in the middle", long("milk"), long("milks")],
    ["a letter removed at the start", `a${long("")}`, long("")],
    ["text added at the end", long(""), `${long("")},{"text":"new"}`],
    ["a repeated letter doubled", "a".repeat(5000), "a".repeat(5001)],
    ["everything replaced", "a".repeat(5000), "b".repeat(4000)],
    // The pairs of 😀 (U+1F600) and 😁 (U+1F601) share their first unit.
    ["one of two units of a character changed", long("😀"), long("😁")],
    ["a character of two units after another", long("😀"), long("😀😀")],
  ])("%s", (_, before, after) => {
    const change = textChange(before, after);
    expect(before.slice(0, change.at) + change.insert + before.slice(change.at + change.remove)).toBe(after);
    const cut = [change.at, change.at + change.remove];
    for (const at of cut) expect(/[\udc00-\udfff]/.test(before.charAt(at)) && at > 0).toBe(false);
  });

  it("sends a keystroke as a change the host makes to its copy, and a short text whole", async () => {
    const host = fakeHost();
    const storage = new HostSender(host.invoke, quiet());
    storage.send(WORKSPACES_KEY, long("milk"), 1);
    storage.send(WORKSPACES_KEY, long("milks"), 2);
    storage.send(SHARED_SYNC_KEY, "{}", 3);
    storage.send(SHARED_SYNC_KEY, "{ }", 4);
    await vi.waitFor(() => expect(host.kept.get(WORKSPACES_KEY)).toBe(long("milks")));
    expect(host.calls.map(([name]) => name)).toEqual([
      "page_store_set",
      "page_store_splice",
      "page_store_set",
      "page_store_set",
    ]);
    expect(host.calls[1]?.[1]).toMatchObject({
      insert: "s",
      remove: 0,
      base: long("milk").length,
      version: 2,
    });
    expect(host.kept.get(SHARED_SYNC_KEY)).toBe("{ }");
    expect(host.versions.get(WORKSPACES_KEY)).toBe(2);
  });

  it.each([
    [SPLICE_FROM - 1, "page_store_set"],
    [SPLICE_FROM, "page_store_splice"],
  ])("sends a text of %i units after the first as %s", async (length, command) => {
    const host = fakeHost();
    const storage = new HostSender(host.invoke, quiet());
    storage.send(WORKSPACES_KEY, "x".repeat(length), 1);
    storage.send(WORKSPACES_KEY, `y${"x".repeat(length - 1)}`, 2);
    await vi.waitFor(() => expect(host.kept.get(WORKSPACES_KEY)).toBe(`y${"x".repeat(length - 1)}`));
    expect(host.calls.map(([name]) => name)).toEqual(["page_store_set", command]);
  });

  it("sends the newest text whole when the host refuses a change made to another copy", async () => {
    const host = fakeHost();
    const storage = new HostSender(host.invoke, quiet());
    storage.send(WORKSPACES_KEY, long("milk"), 1);
    await vi.waitFor(() => expect(host.kept.get(WORKSPACES_KEY)).toBe(long("milk")));
    // The host's copy changed behind the page's back (a file restored by hand, another write lost).
    host.kept.set(WORKSPACES_KEY, "[]");
    storage.send(WORKSPACES_KEY, long("milks"), 2);
    storage.send(WORKSPACES_KEY, long("milkshake"), 3);
    await vi.waitFor(() => expect(host.kept.get(WORKSPACES_KEY)).toBe(long("milkshake")));
    expect(host.calls.at(-1)).toEqual([
      "page_store_set",
      { key: WORKSPACES_KEY, value: long("milkshake"), version: 3 },
    ]);
  });
});

// Older versions kept the unreadable list's text in local storage, where it took the list's room.
describe("a backup an older version left in local storage", () => {
  const cases: [string, Record<string, string>, string, boolean][] = [
    ["the host has none: it goes to the host, then leaves local storage", {}, "old damage", true],
    [
      "the host keeps a newer one: local storage's goes",
      { [WORKSPACES_BACKUP_KEY]: "new damage" },
      "new damage",
      true,
    ],
    ["the host cannot keep it: it stays in local storage", {}, "old damage", false],
  ];
  for (const [name, onHost, backup, hostKeeps] of cases)
    it(name, async () => {
      vi.useFakeTimers();
      try {
        const host = fakeHost({ [WORKSPACES_KEY]: list("a"), ...onHost });
        const local = createMemoryStorage();
        local.setItem(WORKSPACES_KEY, list("a"));
        local.setItem(WORKSPACES_BACKUP_KEY, "old damage");
        if (!hostKeeps) host.refuse("No space left on device");
        const storage = await keptOver(local, host);
        await vi.advanceTimersByTimeAsync(0);
        expect(host.kept.get(WORKSPACES_BACKUP_KEY) ?? null).toBe(hostKeeps ? backup : null);
        expect(storage.getItem(WORKSPACES_BACKUP_KEY)).toBe(backup);
        expect(local.getItem(WORKSPACES_BACKUP_KEY)).toBe(hostKeeps ? null : "old damage");
        expect(local.getItem(WORKSPACES_KEY)).toBe(list("a"));
        if (hostKeeps) return;
        // Once the disk has room again.
        host.refuse(undefined);
        await vi.advanceTimersByTimeAsync(HOST_RETRY_MS);
        expect(host.kept.get(WORKSPACES_BACKUP_KEY)).toBe("old damage");
        expect(local.getItem(WORKSPACES_BACKUP_KEY)).toBeNull();
      } finally {
        vi.useRealTimers();
      }
    });
});
