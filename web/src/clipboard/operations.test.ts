import { describe, expect, it, vi } from "vitest";
import { makeStore, todo, ws } from "../store/testSupport";
import type { Todo } from "../store/types";
import type { ModalConfig } from "../views/dialogs/modalConfig";
import { NOTICES } from "./notices";
import {
  confirmPastedTodos,
  copyTodosToClipboard,
  exportWorkspaces,
  importWorkspacesFromFile,
  pasteTodosFromClipboard,
} from "./operations";
import type { ClipboardContext, ClipboardShell } from "./operations";

function setUp(options: { showAll?: boolean; shell?: Partial<ClipboardShell> } = {}) {
  const test = makeStore({ workspaces: [ws("Home", [todo(1, { text: "Old", done: true })]), ws("Work")] });
  if (options.showAll) test.store.showAllTodos();
  const dialogs: ModalConfig[] = [];
  const pastes: (readonly Todo[] | null)[] = [];
  const errors: unknown[][] = [];
  const shell: ClipboardShell = {
    readClipboardText: () => Promise.resolve(""),
    writeClipboardText: () => Promise.resolve(),
    saveDialog: () => Promise.resolve(null),
    writeTextFile: () => Promise.resolve(),
    ...options.shell,
  };
  const context: ClipboardContext = {
    store: test.store,
    showDialog: (config) => dialogs.push(config),
    setPasteTodos: (todos) => pastes.push(todos),
    shell,
    console: { error: (...args: unknown[]) => errors.push(args), warn: () => {} },
  };
  return { ...test, context, dialogs, pastes, errors };
}

describe("copy and paste", () => {
  it("a failed clipboard write raises its notice", async () => {
    const t = setUp({ shell: { writeClipboardText: () => Promise.reject(new Error("no")) } });
    await copyTodosToClipboard(t.context);
    expect(t.dialogs).toEqual([NOTICES.copyFailed]);
  });

  it.each([
    ["a failed read", () => Promise.reject(new Error("x")), NOTICES.clipboardUnavailable],
    ["no text", () => Promise.resolve(null), NOTICES.clipboardEmpty],
    ["white space only", () => Promise.resolve(" \n\t\r\n"), NOTICES.clipboardEmpty],
    ["lone bullets", () => Promise.resolve("-\n *\n•"), NOTICES.nothingToImport],
  ])("%s raises its notice and opens nothing", async (_name, read, notice) => {
    const t = setUp({ shell: { readClipboardText: read } });
    await pasteTodosFromClipboard(t.context);
    expect(t.dialogs).toEqual([notice]);
    expect(t.pastes).toEqual([]);
  });

  it("confirming appends after the done to-dos in one undo step", async () => {
    const t = setUp({ shell: { readClipboardText: () => Promise.resolve("- a\n    - b\n- c") } });
    await pasteTodosFromClipboard(t.context);
    const tree = t.pastes[0];
    expect(tree?.map((x) => x.text)).toEqual(["a", "c"]);
    confirmPastedTodos(t.context, tree ?? []);
    expect(t.pastes.at(-1)).toBeNull();
    expect(t.state().currentTodos.map((x) => x.text)).toEqual(["Old", "a", "c"]);
    t.store.undo();
    expect(t.state().currentTodos.map((x) => x.text)).toEqual(["Old"]);
  });

  it("confirming in Show all says so instead of adding nothing silently", () => {
    const t = setUp({ showAll: true });
    const before = t.state().workspaces;
    confirmPastedTodos(t.context, [todo(9)]);
    expect(t.state().workspaces).toBe(before);
    expect(t.dialogs).toEqual([NOTICES.pasteNeedsWorkspace]);
  });
});

describe("export", () => {
  it("cancelled writes nothing; chosen writes the export text; a failure is only logged", async () => {
    const writes: [string, string][] = [];
    const writeTextFile = (path: string, text: string) => (writes.push([path, text]), Promise.resolve());
    const saveDialog = vi.fn(() => Promise.resolve<string | null>(null));
    const t = setUp({ shell: { saveDialog, writeTextFile } });
    await exportWorkspaces(t.context);
    expect(saveDialog).toHaveBeenCalledWith({
      title: "Export todos",
      defaultPath: "tasklark-export.json",
      filters: [{ name: "JSON", extensions: ["json"] }],
    });
    expect(writes).toEqual([]);

    saveDialog.mockResolvedValueOnce("/home/u/out.json");
    await exportWorkspaces(t.context);
    expect(writes.map(([path]) => path)).toEqual(["/home/u/out.json"]);
    expect(JSON.parse(writes[0]?.[1] ?? "")).toEqual(t.state().workspaces);

    const failing = setUp({
      shell: { saveDialog: () => Promise.resolve("/x"), writeTextFile: () => Promise.reject("refused") },
    });
    await exportWorkspaces(failing.context);
    expect(failing.errors).toEqual([["Export failed:", "refused"]]);
    expect(failing.dialogs).toEqual([]);
  });
});

describe("import", () => {
  const input = (text: string | null) => ({
    files: (text === null ? [] : [new File([text], "a.json")]) as unknown as FileList,
    value: "C:\\fakepath\\a.json",
  });

  it.each([
    ["not JSON", "nope", NOTICES.importFailed],
    ["not a list of workspaces", '[{"name":"a"}]', NOTICES.invalidFile],
  ])("%s raises its notice and resets the chooser", async (_name, text, notice) => {
    const t = setUp();
    const chooser = input(text);
    await importWorkspacesFromFile(t.context, chooser);
    expect(t.dialogs).toEqual([notice]);
    expect(chooser.value).toBe("");
  });

  it("no file chosen does nothing", async () => {
    const t = setUp();
    await importWorkspacesFromFile(t.context, input(null));
    expect(t.dialogs).toEqual([]);
  });

  it("asks before replacing, and replaces with the mended list", async () => {
    const t = setUp();
    const file = JSON.stringify([
      { name: "A", todos: [{ id: 5, text: "x", done: false }], shared: { id: "s", owner: "o", members: [] } },
      { name: "B", todos: [], color: "nope" },
    ]);
    await importWorkspacesFromFile(t.context, input(file));
    const [ask] = t.dialogs;
    expect(ask).toMatchObject({
      title: "Import todos",
      subtitle: "Replace all current data with 2 workspace(s) from the file?",
      isConfirmation: true,
      confirmLabel: "Replace",
      iconType: "default",
    });
    expect(t.state().workspaces.map((w) => w.name)).toEqual(["Home", "Work"]);
    ask?.onConfirm?.("", null);
    expect(t.state().workspaces).toEqual([
      { name: "A", todos: [{ id: 5, text: "x", done: false, subtodos: [] }] },
      { name: "B", todos: [] },
    ]);
  });
});
