// Saving the to-do list: local storage refusing a write (its quota), the host refusing one (a full
// disk, a read-only folder). Nothing typed is lost, the caret stays, and what the user must know
// shows in a line that takes no key.
import { expect, test } from "@playwright/test";
import { startMain, todo, waitShown } from "./main-helpers";

const refuseLocalWorkspaces = () => {
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key: string, value: string) {
    if (key === "workspaces") throw new DOMException("full", "QuotaExceededError");
    setItem.call(this, key, value);
  };
};

/** The texts the host was sent for the list, whole or as changes. */
const hostWrites = (page: import("@playwright/test").Page) =>
  page.evaluate(() =>
    (window.__tasklarkFake?.calls ?? [])
      .filter((c) => c.op === "command" && String(c.args.name).startsWith("page_store_"))
      .map((c) => c.args.args as Record<string, unknown>)
      .filter((args) => args.key === "workspaces")
      .map((args) => String(args.value ?? args.insert)),
  );

test("a write local storage refuses goes to the host, with no dialog and the caret in place", async ({
  page,
}) => {
  await startMain(page, { storage: { workspaces: [{ name: "Home", todos: [todo(1, "Buy milk")] }] } });
  await waitShown(page);
  await page.evaluate(refuseLocalWorkspaces);
  const field = page.locator('[data-id="1"] .todo-text');
  await field.click();
  await page.keyboard.press("End");
  await page.keyboard.type(" and tea now");
  await expect(field).toHaveValue("Buy milk and tea now");
  await expect(field).toBeFocused();
  await expect(page.getByRole("alertdialog")).toHaveCount(0);
  await expect(page.getByTestId("save-notice")).toHaveCount(0);
  expect((await hostWrites(page)).at(-1)).toContain("Buy milk and tea now");
});

for (const [what, error, words] of [
  [
    "a full disk",
    "/home/u/.local/share/x/page-store/workspaces: No space left on device",
    /disk is full.*free some space/i,
  ],
  [
    "a read-only folder",
    "/home/u/.local/share/x/page-store/workspaces: Read-only file system",
    /cannot write to \/home\/u\/\.local\/share\/x\/page-store.*writable/,
  ],
] as const) {
  test(`the host refusing a write for ${what}: the user is told without losing a key, and it saves again`, async ({
    page,
  }) => {
    await startMain(page, { storage: { workspaces: [{ name: "Home", todos: [todo(1, "Buy milk")] }] } });
    await waitShown(page);
    await page.evaluate((error) => {
      for (const name of ["page_store_set", "page_store_splice"])
        window.__tasklarkFake?.failCommand(name, error);
    }, error);
    const field = page.locator('[data-id="1"] .todo-text');
    await field.click();
    await page.keyboard.press("End");
    await page.keyboard.type(" and");
    const notice = page.getByTestId("save-notice");
    await expect(notice).toContainText(words);
    // Mid-word, a space and more letters: the notice neither takes them nor closes.
    await page.keyboard.type(" tea now");
    await expect(field).toHaveValue("Buy milk and tea now");
    await expect(field).toBeFocused();
    await expect(notice).toBeVisible();
    await expect(page.getByRole("alertdialog")).toHaveCount(0);
    // Room again: the newest text goes whole at the next try, and the notice goes.
    await page.evaluate(() => {
      for (const name of ["page_store_set", "page_store_splice"])
        window.__tasklarkFake?.answerCommand(name, null);
    });
    await expect(notice).toHaveCount(0, { timeout: 10_000 });
    expect((await hostWrites(page)).at(-1)).toBe(
      await page.evaluate(() => localStorage.getItem("workspaces")),
    );
  });
}
