import { expect, test, type Page } from "@playwright/test";
import { fixture } from "./fixtures";
import { startMain, stored, todo, waitShown } from "./main-helpers";

const field = (page: Page, id: number) =>
  page.locator(`.todo-item[data-id="${id}"] :is(input, textarea)`).first();
const focusedTodo = (page: Page) =>
  page.evaluate(() => document.activeElement?.closest("[data-id]")?.getAttribute("data-id") ?? null);
const workspaces = (...lists: { name: string; todos: unknown[]; pinned?: boolean; color?: string }[]) => ({
  workspaces: lists,
});
const storedTodos = (page: Page) =>
  page.evaluate(
    () =>
      (JSON.parse(localStorage.getItem("workspaces") ?? "[]") as { todos: { done: boolean }[] }[])[0]?.todos,
  );

test("Ctrl+Z in a to-do undoes the store and keeps the focus there; in the search field it is the field's own", async ({
  page,
}) => {
  await startMain(page, {
    storage: workspaces({ name: "Home", todos: [todo(1, "Alpha"), todo(2, "Beta")] }),
  });
  await waitShown(page);
  await page.locator('.todo-item[data-id="2"] .check-btn').click();
  await expect(page.locator(".todo-item")).toHaveCount(1);

  await page.keyboard.press("Control+f");
  await expect(page.getByRole("searchbox")).toBeFocused();
  await page.keyboard.type("zeta");
  await page.keyboard.press("Control+z");
  // The field's own undo took back some of the typing; the store kept the tick.
  await expect(page.getByRole("searchbox")).not.toHaveValue("zeta");
  expect((await storedTodos(page))?.map((t) => t.done)).toEqual([false, true]);
  await page.keyboard.press("Escape");
  await expect(page.locator(".todo-item")).toHaveCount(1);

  await field(page, 1).click();
  await page.keyboard.press("Control+z");
  await expect(page.locator(".todo-item")).toHaveCount(2);
  await expect.poll(() => focusedTodo(page)).toBe("1");
  await page.keyboard.press("Control+y");
  await expect(page.locator(".todo-item")).toHaveCount(1);
});

test("deleting a to-do gives the focus back to the to-do it came from, else to the next one", async ({
  page,
}) => {
  await startMain(page, {
    storage: workspaces({ name: "Home", todos: [todo(1, "One"), todo(2, "Two"), todo(3, "Three")] }),
  });
  await waitShown(page);
  await field(page, 1).click();
  await page.keyboard.press("Control+Delete");
  await expect.poll(() => focusedTodo(page)).toBe("2");

  await field(page, 3).click();
  await field(page, 2).click();
  await page.keyboard.press("Control+Delete");
  await expect(page.locator(".todo-item")).toHaveCount(1);
  await expect.poll(() => focusedTodo(page)).toBe("3");
});

test("Ctrl+Shift+Enter on a third-level to-do adds a top-level one right after its ancestor", async ({
  page,
}) => {
  await startMain(page, {
    storage: workspaces({
      name: "Home",
      todos: [
        todo(1, "One", { subtodos: [todo(11, "Child", { subtodos: [todo(111, "Grandchild")] })] }),
        todo(2, "Two"),
      ],
    }),
  });
  await waitShown(page);
  await field(page, 111).click();
  await page.keyboard.press("Control+Shift+Enter");
  await expect(page.locator('.todo-item[data-depth="0"]')).toHaveCount(3);
  const ids = await page
    .locator('.todo-item[data-depth="0"]')
    .evaluateAll((els) => els.map((e) => e.getAttribute("data-id")));
  expect(ids[0]).toBe("1");
  expect(ids[2]).toBe("2");
  // The focus moves a turn after the render that draws the new to-do.
  await expect.poll(() => focusedTodo(page)).toBe(ids[1]);
});

test("Enter in an empty workspace adds one to-do and focuses it, but not from a button", async ({ page }) => {
  await startMain(page, {
    storage: workspaces({ name: "Home", todos: [] }, { name: "Work", todos: [todo(5, "Five")] }),
  });
  await waitShown(page);
  await page.locator("#ellipsis-menu-btn").focus();
  await page.keyboard.press("Enter");
  await page.keyboard.press("Escape");
  await expect(page.locator(".todo-item")).toHaveCount(0);
  await page.locator("body").click({ position: { x: 200, y: 250 } });
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press("Enter");
  await expect(page.locator(".todo-item")).toHaveCount(1);
  await expect.poll(() => focusedTodo(page)).not.toBeNull();
});

test("Ctrl+Tab follows the tab order then the unpinned workspaces; Ctrl+digits pick by that order", async ({
  page,
}) => {
  await startMain(page, {
    storage: {
      ...workspaces(
        { name: "A", todos: [], pinned: true },
        { name: "C", todos: [], pinned: false },
        { name: "B", todos: [], pinned: true },
      ),
      currentWorkspaceIndex: 2,
    },
  });
  await waitShown(page);
  const current = () => stored(page, "currentWorkspaceIndex");
  await page.keyboard.press("Control+Tab");
  await expect.poll(current).toBe(1);
  await page.keyboard.press("Control+Tab");
  await expect.poll(current).toBe(0);
  await page.keyboard.press("Control+Shift+Tab");
  await expect.poll(current).toBe(1);
  await page.keyboard.press("Control+2");
  await expect.poll(current).toBe(2);
  await page.keyboard.press("Control+e");
  await expect(page.getByTitle("Finish editing (Ctrl+E)")).toBeVisible();
});

test("no window key acts while a dialog is open", async ({ page }) => {
  await startMain(page, {
    storage: workspaces({ name: "A", todos: [todo(1, "One")] }, { name: "B", todos: [] }),
  });
  await waitShown(page);
  await page.locator('.tab[data-ws-index="0"]').dblclick();
  await expect(page.getByRole("dialog")).toBeVisible();
  await expect(page.getByRole("heading", { name: "Edit workspace" })).toBeVisible();
  await page.keyboard.press("Control+Tab");
  await page.keyboard.press("Control+f");
  await expect(page.getByRole("searchbox")).toHaveCount(0);
  expect(await stored(page, "currentWorkspaceIndex")).toBe(0);
});

test("Ctrl+F in the pill expands the window and opens the search; a tag chip searches the tag", async ({
  page,
}) => {
  await startMain(page, {
    storage: {
      collapsed: true,
      ...workspaces({ name: "A", todos: [todo(1, "Milk", { tags: ["shop"] }), todo(2, "Post")] }),
    },
  });
  await waitShown(page);
  await expect(page.locator("#todo-list")).toHaveCount(0);
  await page.keyboard.press("Control+f");
  await expect(page.getByRole("searchbox")).toBeFocused();
  await page.keyboard.type("post");
  await expect(page.getByText("1 match")).toBeVisible();
  await page.keyboard.press("Enter");
  await expect.poll(() => focusedTodo(page)).toBe("2");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Escape");
  await page.locator('.todo-item[data-id="1"] .chip').filter({ hasText: "shop" }).click();
  await expect(page.getByRole("searchbox")).toHaveValue("#shop");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Control+f");
  await expect(page.getByRole("searchbox")).toHaveValue("");
});

test.describe("the all-done celebration", () => {
  const ticking = async (page: Page) => {
    await waitShown(page);
    await page.locator('.todo-item[data-id="2"] .check-btn').click();
  };
  const storage = workspaces(
    { name: "A", todos: [todo(1, "One", { done: true }), todo(2, "Two")] },
    { name: "B", todos: [todo(3, "Done", { done: true })] },
  );

  test("rains once and cheers once when the last open to-do is ticked", async ({ page }) => {
    await startMain(page, { storage });
    // Pieces remove themselves when they land, so count them as they are added, not as they stand.
    await page.evaluate(() => {
      const seen = window as unknown as { confettiAdded: number };
      seen.confettiAdded = 0;
      new MutationObserver((records) => {
        for (const record of records) {
          for (const node of record.addedNodes) {
            if (node instanceof Element && node.classList.contains("confetti")) seen.confettiAdded += 1;
          }
        }
      }).observe(document.documentElement, { childList: true, subtree: true });
    });
    await ticking(page);
    await expect(page.locator(".cheer-toast")).toHaveCount(1);
    await expect(page.getByRole("status")).toHaveText(
      /All done|Nailed it|List cleared|You crushed it|Coffee break|Inbox zero/,
    );
    expect(
      await page.evaluate(() => (window as unknown as { confettiAdded: number }).confettiAdded),
    ).toBeGreaterThanOrEqual(70);
    await expect(page.locator(".cheer-toast")).toHaveCount(0, { timeout: 4000 });
    // Switching to a workspace that is already all done does nothing.
    await page.keyboard.press("Control+2");
    await page.waitForTimeout(100);
    await expect(page.locator(".cheer-toast")).toHaveCount(0);
  });

  test("cheers without confetti under reduced motion", async ({ page }) => {
    await startMain(page, { storage, reducedMotion: true });
    await ticking(page);
    await expect(page.locator(".cheer-toast")).toHaveCount(1);
    expect(await page.locator(".confetti").count()).toBe(0);
  });
});

for (const { view, index } of [
  { view: "its workspace", index: 0 },
  { view: "Show all", index: -1 },
]) {
  test(`typing in a to-do in ${view} draws again only that to-do and its ancestors, and visits no other`, async ({
    page,
  }) => {
    const root = todo(1, "root", { subtodos: [todo(2, "child", { subtodos: [todo(3, "grandchild")] })] });
    const others = Array.from({ length: 20 }, (_, i) => todo(10 + i, `other ${i}`));
    await startMain(page, {
      url: fixture("main-app", "label=main"),
      storage: {
        ...workspaces(
          { name: "TODO", todos: [root, ...others], color: "#818cf8" },
          { name: "Home", todos: [todo(40, "elsewhere")] },
        ),
        currentWorkspaceIndex: index,
      },
    });
    await waitShown(page);
    await field(page, 3).click();
    await page.evaluate(() => window.__itemRenders?.reset());
    await page.keyboard.type("abcd");
    await expect(field(page, 3)).toHaveValue("grandchildabcd");
    // Four keys, three to-dos each; a list drawn whole would count every to-do.
    await expect.poll(() => page.evaluate(() => window.__itemRenders?.count())).toBe(4 * 3);
    // Nor does the list pass over its other blocks: a keystroke costs the edited block alone.
    expect(await page.evaluate(() => window.__itemRenders?.visited())).toBe(4 * 3);
  });
}
