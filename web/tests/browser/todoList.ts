// The list fixture's sample to-dos and the press on a drag handle, shared by the list's layout and drag
// tests.
import type { Page } from "@playwright/test";
import { todo } from "./fixtures/todo-helpers";

export const abcTodos = [todo(1, "a", { subtodos: [todo(11, "a1")] }), todo(2, "b"), todo(3, "c")];
export const abc = [{ name: "TODO", todos: abcTodos }];

export async function box(page: Page, selector: string) {
  const found = await page.locator(selector).first().boundingBox();
  if (!found) throw new Error(`no box for ${selector}`);
  return found;
}

/** Presses the drag handle of a to-do and leaves the mouse button down. */
export async function grab(page: Page, id: number) {
  const handle = await box(page, `[data-id="${id}"] > .todo-card [title="Drag to reorder"]`);
  await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
  await page.mouse.down();
}
