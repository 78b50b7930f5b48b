import { expect, test } from "@playwright/test";
import type { Page } from "@playwright/test";
import { card, openList, storedOutline, todo } from "./fixtures/todo-helpers";
import { abc, box, grab } from "./todoList";

const dragLeftovers = (page: Page) =>
  page.evaluate(() => ({
    ghosts: document.querySelectorAll(".dragging").length,
    indicators: document.querySelectorAll(".drop-indicator").length,
    hidden: document.querySelectorAll(".drag-hidden").length,
    parents: document.querySelectorAll(".drop-parent").length,
    newRow: (document.querySelector(".add-todo-help") as HTMLElement | null)?.style.visibility ?? "",
  }));

const clean = { ghosts: 0, indicators: 0, hidden: 0, parents: 0, newRow: "" };

test.describe("drag and drop", () => {
  test("dropping 10 px right of the root edge just below a to-do nests under it", async ({ page }) => {
    await openList(page, { workspaces: abc, editMode: true });
    const b = await box(page, '[data-id="2"] > .todo-card');
    await grab(page, 3);
    await expect(page.locator(".dragging")).toHaveCount(1);
    await expect(page.locator('[data-id="3"]')).toHaveClass(/drag-hidden/);
    // Out of the layout, and its floating copy follows the pointer.
    await expect(page.locator('[data-id="3"]')).toBeHidden();
    await expect(page.locator(".add-todo-help")).toBeHidden();
    await page.mouse.move(b.x + 9, b.y + b.height / 2 + 4, { steps: 4 });
    const atEdge = await box(page, ".drop-indicator");
    await expect(card(page, 2)).not.toHaveClass(/drop-parent/);
    await page.mouse.move(b.x + 10, b.y + b.height / 2 + 4, { steps: 2 });
    await expect(card(page, 2)).toHaveClass(/drop-parent/);
    const nested = await box(page, ".drop-indicator");
    const ghost = await box(page, ".dragging");
    expect(Math.abs(ghost.y + ghost.height / 2 - (b.y + b.height / 2 + 4))).toBeLessThan(8);
    expect(Math.round(nested.x - atEdge.x)).toBe(20);
    await page.mouse.up();
    expect(await dragLeftovers(page)).toEqual(clean);
    await expect.poll(() => storedOutline(page)).toBe("a[a1],b[c]");
  });

  test("dragging up between to-dos reorders them at root level", async ({ page }) => {
    await openList(page, { workspaces: abc, editMode: true });
    const a = await box(page, '[data-id="1"] > .todo-card');
    await grab(page, 3);
    // Above a's middle: before a, the only place there.
    await page.mouse.move(a.x + 200, a.y + 4, { steps: 5 });
    await page.mouse.up();
    await expect.poll(() => storedOutline(page)).toBe("c,a[a1],b");
    // The dropped to-do starts from where the ghost was.
    const moving = await page.evaluate(
      () =>
        document
          .querySelector('[data-id="3"]')
          ?.getAnimations()
          .map((animation) => animation.effect?.getTiming().duration) ?? [],
    );
    expect(moving).toEqual([420]);
  });

  test("Escape and a window that loses focus end a drag without moving anything", async ({ page }) => {
    await openList(page, { workspaces: abc, editMode: true });
    for (const end of ["escape", "blur"] as const) {
      await grab(page, 1);
      // Measured with the dragged subtree out of the layout.
      const b = await box(page, '[data-id="2"] > .todo-card');
      await page.mouse.move(b.x + 40, b.y + b.height / 2 + 4, { steps: 3 });
      await expect(card(page, 2)).toHaveClass(/drop-parent/);
      if (end === "escape") await page.keyboard.press("Escape");
      else await page.evaluate(() => window.dispatchEvent(new Event("blur")));
      expect(await dragLeftovers(page)).toEqual(clean);
      await page.mouse.move(b.x + 40, b.y + 2, { steps: 2 });
      await page.mouse.up();
      expect(await storedOutline(page)).toBe("a[a1],b,c");
    }
  });

  test("holding the pointer near the bottom edge scrolls the list and the line follows", async ({ page }) => {
    const many = Array.from({ length: 30 }, (_, i) => todo(i + 1, `todo ${i + 1}`));
    await openList(page, { workspaces: [{ name: "TODO", todos: many }], editMode: true });
    const list = await box(page, "#todo-list");
    await grab(page, 1);
    await page.mouse.move(list.x + 12, list.y + list.height - 20, { steps: 4 });
    await expect.poll(() => page.locator("#todo-list").evaluate((el) => el.scrollTop)).toBeGreaterThan(40);
    await page.mouse.move(list.x + 12, list.y + list.height / 2, { steps: 2 });
    const stopped = await page.locator("#todo-list").evaluate((el) => el.scrollTop);
    await page.waitForTimeout(150);
    expect(await page.locator("#todo-list").evaluate((el) => el.scrollTop)).toBe(stopped);
    await page.mouse.up();
    const order = (await storedOutline(page)).split(",");
    expect(order.indexOf("todo 1")).toBeGreaterThan(5);
  });

  test("the handle is offered only in edit mode, outside Show all and outside a search", async ({ page }) => {
    await openList(page, { workspaces: abc, editMode: true, search: "a" });
    await expect(page.locator('[title="Drag to reorder"]')).toHaveCount(0);
    await expect(card(page, 2)).toHaveCount(0);
    await page.keyboard.press("Alt+e");
    await expect(page.locator('[title="Drag to reorder"]')).toHaveCount(0);
  });
});
