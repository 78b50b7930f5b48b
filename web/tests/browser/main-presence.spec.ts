// Presence in the main window, with a stand-in of the sync engine's hook (fixture main-sharing): the
// marks on the tabs and at the to-dos, the location reported, and typing with people present.
import { expect, test } from "@playwright/test";
import { todo } from "./main-helpers";
import { avatarsAt, home, publish, start, tab, team } from "./mainSharing";

test.describe("presence", () => {
  const presence = {
    "s-team": [
      { user: "u-ann", todo: 11 },
      { user: "u-bob", todo: null },
      { user: "u-cy", todo: 11 },
      { user: "u-ghost", todo: 12 },
    ],
    "s-club": [{ user: "u-bob", todo: 20 }],
  };

  test("marks on the tabs and at the to-dos, with names and Someone", async ({ page }) => {
    await start(page, { current: 1 });
    await publish(page, { presence });
    await expect(tab(page, 1).locator(".presence-avatar")).toHaveText(["AL", "BS", "+2"]);
    await expect(tab(page, 1).locator(".presence")).toHaveAttribute(
      "title",
      "Ann Lee · on “Book rooms”\nBob Stone · here\nCy Young · on “Book rooms”\nSomeone · on “Budget”",
    );
    await expect(tab(page, 2).locator(".presence-avatar")).toHaveText(["BS"]);
    await expect(tab(page, 0).locator(".presence")).toHaveCount(0);
    await expect.poll(() => avatarsAt(page, 11)).toEqual(["AL", "CY"]);
    await expect(page.locator('.todo-item[data-id="11"] .todo-presence .presence')).toHaveAttribute(
      "title",
      "Ann Lee and Cy Young are on this todo",
    );
    expect(await avatarsAt(page, 12)).toEqual(["S"]);
    expect(await avatarsAt(page, 10)).toEqual([]);
    // The workspace's to-dos can be assigned; a local one's cannot.
    await page.locator('.todo-item[data-id="12"] .assign-btn').click();
    await expect
      .poll(() => page.evaluate(() => window.__store?.getState().workspaces[1]?.todos[1]?.assignee))
      .toBe("u-me");
    await tab(page, 0).click();
    await expect(page.locator(".todo-item .assign-btn")).toHaveCount(0);
    await expect(page.locator(".todo-item .presence")).toHaveCount(0);

    await publish(page, { presence: {} });
    await expect(page.locator(".presence")).toHaveCount(0);
  });

  test("the location reported follows the focus, the workspace and the collapse", async ({ page }) => {
    await start(page, { current: 1 });
    const field = (id: number) => page.locator(`.todo-item[data-id="${id}"] :is(input, textarea)`).first();
    const last = () =>
      page.evaluate(() => JSON.parse(window.__sync?.locations.at(-1) ?? "undefined") as unknown);
    await expect.poll(last).toEqual({ workspace: "s-team", todo: null });
    await field(11).click();
    await expect.poll(last).toEqual({ workspace: "s-team", todo: 11 });
    await page.getByTestId("title-bar").dblclick();
    await expect.poll(last).toBeNull();
    await page.getByTestId("title-bar").dblclick();
    await expect.poll(last).toEqual({ workspace: "s-team", todo: null });
    await tab(page, 0).click();
    await expect.poll(last).toBeNull();
    // Show all with nothing focused is nowhere; a focused to-do of a shared workspace is there.
    await page.locator("#ellipsis-menu-btn").click();
    await page.getByRole("menuitemcheckbox", { name: /Show all todos/ }).click();
    await field(1).click();
    await expect.poll(last).toBeNull();
    await field(20).click();
    await expect.poll(last).toEqual({ workspace: "s-club", todo: 20 });
  });
});

test("typing in a shared to-do with people present draws again only that to-do and its ancestors", async ({
  page,
}) => {
  const root = todo(1, "root", { subtodos: [todo(2, "child", { subtodos: [todo(3, "grandchild")] })] });
  const others = Array.from({ length: 20 }, (_, i) => todo(10 + i, `other ${i}`));
  await start(page, { workspaces: [{ ...team, todos: [root, ...others] }, home] });
  await publish(page, { presence: { "s-team": [{ user: "u-ann", todo: 12 }] } });
  await expect.poll(() => avatarsAt(page, 12)).toEqual(["AL"]);
  const field = page.locator('.todo-item[data-id="3"] :is(input, textarea)').first();
  await field.click();
  await page.evaluate(() => window.__itemRenders?.reset());
  await page.keyboard.type("abcd");
  await expect(field).toHaveValue("grandchildabcd");
  await expect.poll(() => page.evaluate(() => window.__itemRenders?.count())).toBe(4 * 3);
});
