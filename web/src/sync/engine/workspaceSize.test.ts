// A shared workspace's stored size past the server's cap, with the real engines, client and hub client on
// the real server: the paste is measured where it is made and refused there with words, so nothing is
// sent to be refused and taken back, and the workspace's other edits go at once. The cap to the character
// is in sharedCaps.test.ts.
import { describe, expect, it } from "vitest";
import { confirmPastedTodos } from "../../clipboard/operations";
import type { Todo } from "../../store/types";
import type { ModalConfig } from "../../views/dialogs/modalConfig";
import { linesOf } from "../testSizes";
import { liveServerForFile } from "./testing/liveServerFile";
import { settle, shareAmongThree, sharedOf, type Member } from "./testing/sharedTrio";

const server = liveServerForFile();

let tag = 0;
const start = () => shareAmongThree(server(), 950_000 + (tag += 1), { tag: `size-${tag}-${Date.now()}` });

/** The paste dialog's confirm, as the user gives it: the notices the window then shows. */
function pasteAsUser(member: Member, id: string, todos: readonly Todo[]): string[] {
  member.store.switchWorkspace(member.store.workspaces().findIndex((w) => w.shared?.id === id));
  const shown: ModalConfig[] = [];
  confirmPastedTodos(
    { store: member.store, showDialog: (c) => shown.push(c), setPasteTodos: () => {} },
    todos,
  );
  return shown.map((notice) => notice.title);
}

const lines = (count: number, length: number) => linesOf(count, length, 7_000_000);

describe("a shared workspace's stored size", () => {
  it("a 10 MB paste is refused whole where it is made, and the edit beside it arrives", async () => {
    const { members, owner, id, referee } = await start();
    const bo = members[1] as Member;
    expect(pasteAsUser(owner, id, lines(9990, 1000))).toEqual(["Too much text to share"]);
    expect(sharedOf(owner, id)?.todos).toHaveLength(3);
    expect(owner.engine.unsynced()).toBe(0);
    owner.store.updateTodoText(sharedOf(owner, id)?.todos[1]?.id ?? 0, "a small edit beside it");
    expect(await settle(members, id, referee)).toBe("");
    expect(sharedOf(bo, id)?.todos.map((t) => t.text)).toEqual([
      "start 1",
      "a small edit beside it",
      "start 3",
    ]);
    expect(owner.refused).toEqual([]);
    for (const member of members) member.engine.stop();
  }, 60_000);
});
