// A desktop that does not let the program place its windows (Wayland without an X display): the host's
// words show in the main window once, in a line that takes no key, until the user closes it.
import { expect, test } from "@playwright/test";
import { startMain, todo, waitShown } from "./main-helpers";

const WORDS =
  'This desktop runs Wayland without an X display, where a program cannot place its windows: "Pin to top" does nothing here.';

test("the desktop's limits show once, take no key, and go when closed", async ({ page }) => {
  await startMain(page, {
    storage: { workspaces: [{ name: "Home", todos: [todo(1, "Buy milk")] }] },
    commands: { get_desktop_limits: WORDS },
  });
  await waitShown(page);
  const notice = page.getByTestId("desktop-notice");
  await expect(notice).toHaveCount(1);
  await expect(notice).toHaveAttribute("role", "status");
  await expect(notice).toContainText("Some window features do not work on this desktop");
  await expect(notice).toContainText(WORDS);
  const field = page.locator('[data-id="1"] .todo-text');
  await field.click();
  await page.keyboard.press("End");
  await page.keyboard.type(" and tea");
  await expect(field).toHaveValue("Buy milk and tea");
  await expect(field).toBeFocused();
  await notice.getByRole("button", { name: "Dismiss" }).click();
  await expect(notice).toHaveCount(0);
  await expect(field).toBeFocused();
});

test("a desktop that allows every window feature shows no such line", async ({ page }) => {
  await startMain(page, { storage: { workspaces: [{ name: "Home", todos: [todo(1, "Buy milk")] }] } });
  await waitShown(page);
  await expect(page.locator(".todo-item")).toHaveCount(1);
  await expect(page.getByTestId("desktop-notice")).toHaveCount(0);
});
