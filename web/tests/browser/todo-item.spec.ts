import { expect, test } from "@playwright/test";
import type { Page } from "@playwright/test";
import {
  card,
  focusedId,
  openList,
  storedOutline,
  storedWorkspaces,
  textField,
  todo,
} from "./fixtures/todo-helpers";

// Animations started by script, not the stylesheet's transitions and keyframes.
const scriptAnimations = (page: Page) =>
  page.evaluate(
    () =>
      document.getAnimations().filter((a) => !(a instanceof CSSTransition) && !(a instanceof CSSAnimation))
        .length,
  );

const one = [{ name: "TODO", todos: [todo(1, "first"), todo(2, "last")] }];

test.describe("keys in a to-do", () => {
  test("Enter adds an empty to-do below with focus; leaving it removes it again", async ({ page }) => {
    await openList(page, { workspaces: one });
    await textField(page, 2).click();
    await page.keyboard.press("Enter");
    await expect(page.locator(".todo-item")).toHaveCount(3);
    await expect.poll(() => focusedId(page)).not.toBe(2);
    expect(await storedOutline(page)).toBe("first,last,");
    await textField(page, 1).click();
    await expect(page.locator(".todo-item")).toHaveCount(2);
    expect(await storedOutline(page)).toBe("first,last");
  });

  test("with Remove empty todos off the empty to-do stays", async ({ page }) => {
    await openList(page, { workspaces: one, removeEmptyTodos: false });
    await textField(page, 2).click();
    await page.keyboard.press("Enter");
    await expect.poll(() => focusedId(page)).not.toBe(2);
    await textField(page, 1).click();
    expect(await storedOutline(page)).toBe("first,last,");
  });

  test("Shift+Enter adds after the parent, Ctrl+Shift+Enter after the top-level ancestor", async ({
    page,
  }) => {
    const deep = todo(3, "c", { subtodos: [todo(4, "d", { subtodos: [todo(5, "e")] })] });
    await openList(page, {
      workspaces: [{ name: "TODO", todos: [todo(1, "a", { subtodos: [todo(2, "b"), deep] }), todo(9, "z")] }],
    });
    await textField(page, 5).click();
    await page.keyboard.press("Shift+Enter");
    await expect.poll(() => storedOutline(page)).toBe("a[b,c[d[e],]],z");
    // The new to-do (a fresh, large id) takes the focus after a 0 ms timeout; type once it has it.
    await expect.poll(() => focusedId(page)).toBeGreaterThan(1000);
    await page.keyboard.type("up");
    await textField(page, 5).click();
    await page.keyboard.press("Control+Shift+Enter");
    await expect.poll(() => storedOutline(page)).toBe("a[b,c[d[e],up]],,z");
    await expect.poll(() => focusedId(page)).toBeGreaterThan(1000);
    await page.keyboard.type("root");
    await expect.poll(() => storedOutline(page)).toBe("a[b,c[d[e],up]],root,z");
    // At root level Shift+Enter acts as Enter.
    await textField(page, 9).click();
    await page.keyboard.press("Shift+Enter");
    await expect.poll(() => storedOutline(page)).toBe("a[b,c[d[e],up]],root,z,");
  });

  test("Ctrl+Enter on a collapsed to-do expands it and focuses the new sub-to-do", async ({ page }) => {
    await openList(page, {
      workspaces: [
        { name: "TODO", todos: [todo(1, "parent", { subtodos: [todo(2, "kid")] }), todo(3, "other")] },
      ],
      collapsed: [1],
    });
    await expect(page.locator('[data-id="2"]')).toHaveCount(0);
    await expect(page.locator('[data-id="1"] .collapse-btn')).toContainText("0/1");
    await textField(page, 1).click();
    await page.keyboard.press("Control+Enter");
    await expect(page.locator('[data-id="2"]')).toBeVisible();
    await expect.poll(() => storedOutline(page)).toBe("parent[kid,],other");
    // The focus moves a turn after the render that draws the new sub-to-do.
    await expect.poll(() => focusedId(page)).not.toBe(1);
    const newId = await focusedId(page);
    await expect(page.locator(`[data-id="${newId}"]`)).toHaveAttribute("data-parent-id", "1");
    await page.keyboard.type("new");
    await expect.poll(() => storedOutline(page)).toBe("parent[kid,new],other");
  });

  test("leaving an empty sub-to-do of an empty parent removes both, unless focus went to the parent", async ({
    page,
  }) => {
    await openList(page, { workspaces: [{ name: "TODO", todos: [todo(1, ""), todo(3, "other")] }] });
    await textField(page, 1).click();
    await page.keyboard.press("Control+Enter");
    await expect.poll(() => storedOutline(page)).toBe("[],other");
    await expect.poll(() => focusedId(page)).not.toBe(1);
    await textField(page, 1).click();
    await expect.poll(() => storedOutline(page)).toBe(",other");
    await page.keyboard.press("Control+Enter");
    await expect.poll(() => focusedId(page)).not.toBe(1);
    await textField(page, 3).click();
    await expect.poll(() => storedOutline(page)).toBe("other");
  });

  test("Backspace and Escape delete only a blank, childless, untagged to-do; Ctrl+Delete takes the subtree", async ({
    page,
  }) => {
    await openList(page, {
      workspaces: [
        {
          name: "TODO",
          todos: [
            todo(1, "x"),
            todo(2, "", { tags: ["keep"] }),
            todo(3, "tree", { subtodos: [todo(4, "leaf")] }),
            todo(5, ""),
          ],
        },
      ],
    });
    await textField(page, 1).click();
    await page.keyboard.press("End");
    await page.keyboard.press("Backspace");
    await expect.poll(() => storedOutline(page)).toBe(",,tree[leaf],");
    await page.keyboard.press("Backspace");
    await expect.poll(() => storedOutline(page)).toBe(",tree[leaf],");
    await textField(page, 2).click();
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Escape");
    expect((await storedWorkspaces(page))[0]?.todos.map((t) => t.id)).toEqual([2, 3, 5]);
    await textField(page, 5).click();
    await page.keyboard.press("Escape");
    await expect.poll(() => storedOutline(page)).toBe(",tree[leaf]");
    await textField(page, 3).click();
    await page.keyboard.press("Control+Delete");
    await expect.poll(() => storedOutline(page)).toBe("");
  });

  test("Enter while an input method is composing adds nothing", async ({ page }) => {
    await openList(page, { workspaces: one });
    await textField(page, 1).click();
    await textField(page, 1).evaluate((field) => {
      field.dispatchEvent(
        new KeyboardEvent("keydown", { key: "Enter", isComposing: true, bubbles: true, cancelable: true }),
      );
      field.dispatchEvent(
        new KeyboardEvent("keydown", { key: "Enter", keyCode: 229, bubbles: true, cancelable: true }),
      );
    });
    await page.waitForTimeout(50);
    expect(await storedOutline(page)).toBe("first,last");
  });
});

test.describe("leaving a field", () => {
  test("parses tokens on blur; one undo takes back typing and fields, redo brings them back", async ({
    page,
  }) => {
    await openList(page, { workspaces: one });
    await textField(page, 1).fill("");
    await textField(page, 1).pressSequentially("two words #tag !! @weekdays");
    await textField(page, 2).click();
    await expect(textField(page, 1)).toHaveValue("two words");
    const parsed = (await storedWorkspaces(page))[0]?.todos[0];
    expect(parsed).toMatchObject({ text: "two words", tags: ["tag"], priority: 2, recur: "weekdays" });
    await expect(card(page, 1).locator(".chip")).toHaveCount(3);

    await textField(page, 1).click();
    await page.keyboard.press("Control+z");
    await expect(textField(page, 1)).toHaveValue("first");
    expect((await storedWorkspaces(page))[0]?.todos[0]).toEqual(todo(1, "first"));
    // The undo swapped the focused field for a fresh one; that removal must not have recorded anything.
    await expect.poll(() => focusedId(page)).toBe(1);
    await page.keyboard.press("Control+y");
    await expect(textField(page, 1)).toHaveValue("two words");
    expect((await storedWorkspaces(page))[0]?.todos[0]).toMatchObject({ tags: ["tag"], priority: 2 });
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+Shift+z");
    await expect(textField(page, 1)).toHaveValue("two words");
  });

  test("undo inside a field keeps redo even when the restored text holds unparsed tokens", async ({
    page,
  }) => {
    // Text as it may come from an import: tokens not yet taken out.
    await openList(page, { workspaces: [{ name: "TODO", todos: [todo(1, "first #raw"), todo(2, "b")] }] });
    await textField(page, 1).click();
    await page.keyboard.press("End");
    await page.keyboard.type(" more");
    await page.keyboard.press("Control+z");
    await expect(textField(page, 1)).toHaveValue("first #raw");
    await expect.poll(() => focusedId(page)).toBe(1);
    await page.keyboard.press("Control+y");
    await expect(textField(page, 1)).toHaveValue("first #raw more");
    expect((await storedWorkspaces(page))[0]?.todos[0]).toEqual(todo(1, "first #raw more"));
  });

  test("a tick in multi-line mode swaps the focused field without parsing it", async ({ page }) => {
    await openList(page, {
      workspaces: one,
      multilineTodos: true,
      celebrations: false,
      moveCompletedToBottom: false,
    });
    await expect(page.locator('[data-id="1"] textarea.todo-text')).toHaveCount(1);
    await textField(page, 1).fill("milk #shop");
    await card(page, 1).locator(".check-btn").click();
    await expect(page.locator('[data-id="1"] input.todo-text')).toHaveValue("milk #shop");
    const ticked = (await storedWorkspaces(page))[0]?.todos.find((t) => t.id === 1);
    expect(ticked).toMatchObject({ text: "milk #shop", done: true });
    expect(ticked?.tags).toBeUndefined();
  });

  test("a blank to-do is not discarded when its own controls are clicked", async ({ page }) => {
    await openList(page, {
      workspaces: [{ name: "TODO", todos: [todo(1, "", { priority: 3 }), todo(2, "b")] }],
    });
    await textField(page, 1).click();
    await card(page, 1).locator(".chip-icon").click();
    await expect.poll(() => focusedId(page)).toBe(1);
    expect((await storedWorkspaces(page))[0]?.todos[0]).toMatchObject({ id: 1, priority: 2 });
    // Even when a control does take focus, the to-do has not been left.
    await card(page, 1).locator(".check-btn").focus();
    await page.waitForTimeout(30);
    expect(await storedOutline(page)).toBe(",b");
  });

  test("a field that kept focus while another member edited the text takes their text on blur", async ({
    page,
  }) => {
    await openList(page, { workspaces: one });
    await textField(page, 1).click();
    await page.evaluate(() =>
      window.__todoFixture?.store.applyRemote((list) =>
        list.map((ws) => ({
          ...ws,
          todos: ws.todos.map((t) => (t.id === 1 ? { ...t, text: "theirs" } : t)),
        })),
      ),
    );
    // While focused, what the user sees is left alone.
    await expect(textField(page, 1)).toHaveValue("first");
    await textField(page, 2).click();
    await expect(textField(page, 1)).toHaveValue("theirs");
    await textField(page, 1).click();
    await page.keyboard.press("End");
    await page.keyboard.type("!");
    await expect.poll(() => storedOutline(page)).toBe("theirs!,last");
  });
});

test.describe("ticking", () => {
  test("pops the check mark once and bursts 14 pieces of confetti; unticking plays nothing", async ({
    page,
  }) => {
    await openList(page, { workspaces: one, moveCompletedToBottom: false });
    await card(page, 1).locator(".check-btn").click();
    const pops = await page.evaluate(() =>
      document
        .getAnimations()
        .filter((a) => !(a instanceof CSSTransition))
        .filter((a) => (a.effect as KeyframeEffect | null)?.target?.classList.contains("check"))
        .map((a) => a.effect?.getTiming().duration),
    );
    expect(pops).toEqual([450]);
    await expect(page.locator(".confetti")).toHaveCount(14);
    await expect(card(page, 1)).toHaveClass(/is-done/);
    await expect(page.locator(".confetti")).toHaveCount(0, { timeout: 3000 });
    await card(page, 1).locator(".check-btn").click();
    await expect(card(page, 1)).not.toHaveClass(/is-done/);
    expect(await page.locator(".confetti").count()).toBe(0);
    expect(
      await page.evaluate(
        () => document.getAnimations().filter((a) => a.effect?.getTiming().duration === 450).length,
      ),
    ).toBe(0);
  });

  test("under reduced motion nothing plays but the tick still happens", async ({ page }) => {
    await page.emulateMedia({ reducedMotion: "reduce" });
    await openList(page, { workspaces: one });
    await card(page, 1).locator(".check-btn").click();
    await expect.poll(() => storedOutline(page)).toBe("last,first x");
    expect(await page.locator(".confetti").count()).toBe(0);
    expect(await scriptAnimations(page)).toBe(0);
  });
});

test.describe("context menu", () => {
  test("is built through the shell and its choices change the to-do", async ({ page }) => {
    await openList(page, {
      workspaces: [
        {
          name: "TODO",
          todos: [todo(1, "a", { tags: ["x", "y"], subtodos: [todo(2, "b", { done: true })] })],
        },
      ],
    });
    const choose = async (...path: string[]) => {
      await page.evaluate((p) => window.__tasklarkFake?.chooseMenu(p), path);
      await textField(page, 1).click({ button: "right" });
    };
    await choose("Priority", "High  !!!");
    await expect.poll(async () => (await storedWorkspaces(page))[0]?.todos[0]?.priority).toBe(3);
    await choose("Repeat", "Mondays");
    await expect.poll(async () => (await storedWorkspaces(page))[0]?.todos[0]?.recur).toBe("mon");
    await choose("Remove #x");
    await expect.poll(async () => (await storedWorkspaces(page))[0]?.todos[0]?.tags).toEqual(["y"]);
    await choose("Priority", "High  !!!");
    await expect.poll(async () => (await storedWorkspaces(page))[0]?.todos[0]?.priority).toBeUndefined();
    await choose("Delete completed subtodos");
    await expect.poll(() => storedOutline(page)).toBe("a");

    const menu = await page.evaluate(() => window.__tasklarkFake?.menus.at(-1));
    expect(menu?.map((item) => (item.kind === "separator" ? "---" : item.text))).toEqual([
      "Mark as done",
      "Priority",
      "Repeat",
      "---",
      "Remove #y",
      "---",
      "Delete",
      "Delete all completed",
      "Delete completed subtodos",
    ]);
    await choose("Mark as done");
    await expect.poll(() => storedOutline(page)).toBe("a x");
  });
});

test.describe("controls of a sub-to-do", () => {
  test("act on that sub-to-do, not on the to-do around it, and leave the focus where it was", async ({
    page,
  }) => {
    const b = todo(2, "b", { priority: 3, subtodos: [todo(3, "c")] });
    await openList(page, {
      workspaces: [
        { name: "TODO", todos: [todo(1, "a", { priority: 3, subtodos: [b, todo(4, "d", { done: true })] })] },
      ],
    });
    await textField(page, 1).click();
    const priorities = async () =>
      (await storedWorkspaces(page))[0]?.todos.flatMap((t) => [t.priority, t.subtodos[0]?.priority]);

    await card(page, 2).locator(".chip-icon").click();
    await expect.poll(priorities).toEqual([3, 2]);
    await card(page, 2).locator(".collapse-btn").click();
    await expect(page.locator('.todo-item[data-id="3"]')).toHaveCount(0);
    await expect(page.locator('.todo-item[data-id="2"]')).toHaveCount(1);
    // The Completed group inside "a" is a's own.
    await page.locator('[data-id="1"] .completed-header').getByTitle("Show completed todos").click();
    await expect(page.locator('.todo-item[data-id="4"]')).toHaveCount(1);
    await card(page, 2).locator(".check-btn").click();
    await expect.poll(() => storedOutline(page)).toBe("a[d x,b x[c x]]");
    expect(await focusedId(page)).toBe(1);

    await page.evaluate(() => window.__tasklarkFake?.chooseMenu(null));
    await textField(page, 2).click({ button: "right" });
    await expect
      .poll(() => page.evaluate(() => window.__tasklarkFake?.menus.at(-1)?.[0]))
      .toMatchObject({ text: "Mark as undone" });
    await textField(page, 1).click({ button: "right" });
    await expect
      .poll(() => page.evaluate(() => window.__tasklarkFake?.menus.at(-1)?.[0]))
      .toMatchObject({ text: "Mark as done" });
  });
});

test.describe("chips", () => {
  test("the priority chip steps down to none and a tag chip reports its tag", async ({ page }) => {
    await openList(page, {
      workspaces: [{ name: "TODO", todos: [todo(1, "a", { priority: 3, tags: ["home"] })] }],
    });
    const chip = card(page, 1).locator(".chip-icon");
    await expect(chip).toHaveAttribute("title", "High priority (click to change)");
    await chip.click();
    await expect(chip).toHaveAttribute("title", "Medium priority (click to change)");
    await chip.click();
    await chip.click();
    await expect(chip).toHaveCount(0);
    await card(page, 1).getByText("#home").click();
    await expect(page.locator("body")).toHaveAttribute("data-tag-clicked", "home");
  });
});
