import { describe, expect, it, vi } from "vitest";
import { SPLICE_FROM, keptByHost, restoreFromHost, textChange, type HostInvoke } from "./hostCopy";
import { createMemoryStorage } from "./storage";
import { CURRENT_WORKSPACE_INDEX_KEY, SHARED_SYNC_KEY, THEME_KEY, WORKSPACES_KEY } from "./storageKeys";

/** A host that keeps what it is sent, as the program's page_store commands do. */
function fakeHost(initial: Record<string, string> = {}) {
  const kept = new Map(Object.entries(initial));
  const calls: [string, Record<string, unknown> | undefined][] = [];
  const invoke: HostInvoke = (name, args) => {
    calls.push([name, args]);
    if (name === "page_store_read") return Promise.resolve(Object.fromEntries(kept));
    if (name === "page_store_splice") {
      const { key, at, remove, insert, base, length } = args as {
        key: string;
        at: number;
        remove: number;
        insert: string;
        base: number;
        length: number;
      };
      const text = kept.get(key);
      if (text === undefined || text.length !== base) return Promise.reject("another text");
      const changed = `${text.slice(0, at)}${insert}${text.slice(at + remove)}`;
      if (changed.length !== length) return Promise.reject("another length");
      kept.set(key, changed);
      return Promise.resolve(null);
    }
    const { key, value } = args as { key: string; value: string | null };
    if (value === null) kept.delete(key);
    else kept.set(key, value);
    return Promise.resolve(null);
  };
  return { kept, calls, invoke };
}

const quiet = () => ({ error: vi.fn() });

describe("the host's copy of the kept keys", () => {
  it("is sent every write and removal of a kept key, in order, and nothing else", () => {
    const host = fakeHost();
    const storage = keptByHost(createMemoryStorage(), host.invoke, quiet());
    storage.setItem(WORKSPACES_KEY, "[1]");
    storage.setItem(THEME_KEY, "dark");
    storage.setItem(SHARED_SYNC_KEY, "{}");
    storage.setItem(WORKSPACES_KEY, "[1,2]");
    storage.removeItem(SHARED_SYNC_KEY);
    expect(host.calls).toEqual([
      ["page_store_set", { key: WORKSPACES_KEY, value: "[1]" }],
      ["page_store_set", { key: SHARED_SYNC_KEY, value: "{}" }],
      ["page_store_set", { key: WORKSPACES_KEY, value: "[1,2]" }],
      ["page_store_set", { key: SHARED_SYNC_KEY, value: null }],
    ]);
    expect(storage.getItem(WORKSPACES_KEY)).toBe("[1,2]");
    expect(storage.getItem(THEME_KEY)).toBe("dark");
  });

  // Every keystroke writes the current index again: the host's disk is not asked to keep it again.
  it("sends no write of the text the host was last sent for the key, unless that write failed", async () => {
    const host = fakeHost();
    const storage = keptByHost(createMemoryStorage(), host.invoke, quiet());
    for (const index of ["0", "0", "1", "1", "0"]) storage.setItem(CURRENT_WORKSPACE_INDEX_KEY, index);
    expect(host.calls.map(([, args]) => args?.value)).toEqual(["0", "1", "0"]);

    let refuse = true;
    const failing = keptByHost(
      createMemoryStorage(),
      (name, args) => (refuse ? Promise.reject(new Error("disk full")) : host.invoke(name, args)),
      quiet(),
    );
    failing.setItem(CURRENT_WORKSPACE_INDEX_KEY, "2");
    await Promise.resolve();
    refuse = false;
    failing.setItem(CURRENT_WORKSPACE_INDEX_KEY, "2");
    expect(host.kept.get(CURRENT_WORKSPACE_INDEX_KEY)).toBe("2");
  });

  it("says so in the console when the host cannot keep a write, and the write stands locally", async () => {
    const log = quiet();
    const local = createMemoryStorage();
    const storage = keptByHost(local, () => Promise.reject("disk full"), log);
    storage.setItem(WORKSPACES_KEY, "[1]");
    await vi.waitFor(() =>
      expect(log.error).toHaveBeenCalledWith(
        `tasklark: the host could not keep ${WORKSPACES_KEY}`,
        "disk full",
      ),
    );
    expect(local.getItem(WORKSPACES_KEY)).toBe("[1]");
  });

  // Local storage commits in batches: after a kill it may hold an older list than the host.
  it.each([
    ["local storage lost the last writes", { [WORKSPACES_KEY]: "[1]" }, { [WORKSPACES_KEY]: "[1,2]" }],
    ["local storage lost everything", {}, { [WORKSPACES_KEY]: "[1,2]", [SHARED_SYNC_KEY]: "{}" }],
    ["both agree", { [WORKSPACES_KEY]: "[1,2]" }, { [WORKSPACES_KEY]: "[1,2]" }],
  ])("comes back into local storage at start: %s", async (_, local, kept) => {
    const storage = createMemoryStorage(Object.entries(local));
    const setItem = vi.spyOn(storage, "setItem");
    await restoreFromHost(storage, fakeHost(kept).invoke, quiet());
    for (const [key, value] of Object.entries(kept)) expect(storage.getItem(key)).toBe(value);
    const differing = Object.entries(kept).filter(
      ([key, value]) => local[key as keyof typeof local] !== value,
    );
    expect(setItem).toHaveBeenCalledTimes(differing.length);
  });

  it.each([
    ["a key the page does not keep there", { [THEME_KEY]: "dark" }],
    ["a value that is no text", { [WORKSPACES_KEY]: 5 }],
    ["no answer (a shell without the command)", null],
  ])("leaves local storage as it is for %s", async (_, answer) => {
    const storage = createMemoryStorage([[WORKSPACES_KEY, "[1]"]]);
    await restoreFromHost(storage, () => Promise.resolve(answer), quiet());
    expect([...storage.entries]).toEqual([[WORKSPACES_KEY, "[1]"]]);
  });

  it("leaves local storage as it is when the host cannot read its copy, with a console line", async () => {
    const log = quiet();
    const storage = createMemoryStorage([[WORKSPACES_KEY, "[1]"]]);
    await restoreFromHost(storage, () => Promise.reject("cannot read"), log);
    expect(storage.getItem(WORKSPACES_KEY)).toBe("[1]");
    expect(log.error).toHaveBeenCalledTimes(1);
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
    const storage = keptByHost(createMemoryStorage(), host.invoke, quiet());
    storage.setItem(WORKSPACES_KEY, long("milk"));
    storage.setItem(WORKSPACES_KEY, long("milks"));
    storage.setItem(SHARED_SYNC_KEY, "{}");
    storage.setItem(SHARED_SYNC_KEY, "{ }");
    await vi.waitFor(() => expect(host.kept.get(WORKSPACES_KEY)).toBe(long("milks")));
    expect(host.calls.map(([name]) => name)).toEqual([
      "page_store_set",
      "page_store_splice",
      "page_store_set",
      "page_store_set",
    ]);
    expect(host.calls[1]?.[1]).toMatchObject({ insert: "s", remove: 0, base: long("milk").length });
    expect(host.kept.get(SHARED_SYNC_KEY)).toBe("{ }");
  });

  it.each([
    [SPLICE_FROM - 1, "page_store_set"],
    [SPLICE_FROM, "page_store_splice"],
  ])("sends a text of %i units after the first as %s", async (length, command) => {
    const host = fakeHost();
    const storage = keptByHost(createMemoryStorage(), host.invoke, quiet());
    storage.setItem(WORKSPACES_KEY, "x".repeat(length));
    storage.setItem(WORKSPACES_KEY, `y${"x".repeat(length - 1)}`);
    await vi.waitFor(() => expect(host.kept.get(WORKSPACES_KEY)).toBe(`y${"x".repeat(length - 1)}`));
    expect(host.calls.map(([name]) => name)).toEqual(["page_store_set", command]);
  });

  it("sends the newest text whole when the host refuses a change made to another copy", async () => {
    const host = fakeHost();
    const storage = keptByHost(createMemoryStorage(), host.invoke, quiet());
    storage.setItem(WORKSPACES_KEY, long("milk"));
    await vi.waitFor(() => expect(host.kept.get(WORKSPACES_KEY)).toBe(long("milk")));
    // The host's copy changed behind the page's back (a file restored by hand, another write lost).
    host.kept.set(WORKSPACES_KEY, "[]");
    storage.setItem(WORKSPACES_KEY, long("milks"));
    storage.setItem(WORKSPACES_KEY, long("milkshake"));
    await vi.waitFor(() => expect(host.kept.get(WORKSPACES_KEY)).toBe(long("milkshake")));
    expect(host.calls.at(-1)).toEqual(["page_store_set", { key: WORKSPACES_KEY, value: long("milkshake") }]);
  });
});
