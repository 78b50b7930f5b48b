// What users bring into the main window from outside: lists nested past the depth cap (stored by an
// older version, pasted, imported), control characters in the clipboard, a repeating to-do ticked
// while the clock ran years ahead. The real program's run of the same in WebKitGTK is
// tests/e2e/outside_input.mjs.
import { expect, test } from "@playwright/test";
import type { Page } from "@playwright/test";
import { WIRE_CAPS } from "../../src/sync/wireCaps";
import { startMain, stored, todo, waitShown } from "./main-helpers";

const CAP = WIRE_CAPS.depth;

/** One chain of to-dos, each the only sub-to-do of the one before, ids from `first`. */
function chain(levels: number, first: number, text: string) {
  let list: ReturnType<typeof todo>[] = [];
  for (let i = levels - 1; i >= 0; i -= 1) list = [todo(first + i, `${text} ${i + 1}`, { subtodos: list })];
  return list;
}

/** Every drawn to-do's text and depth in page order. */
const drawn = (page: Page) =>
  page.evaluate(() =>
    [...document.querySelectorAll("#todo-list .todo-item")].map((block) => [
      block.querySelector<HTMLInputElement>(".todo-text")?.value ?? "",
      Number(block.getAttribute("data-depth")),
    ]),
  );

/** The deepest level of the stored current workspace, the root list being 1. */
const storedDepth = async (page: Page) => {
  const list = (await stored(page, "workspaces")) as { todos: { subtodos: unknown[] }[] }[];
  let deepest = 0;
  const stack: [{ subtodos: unknown[] }, number][] = (list[0]?.todos ?? []).map((t) => [t, 1]);
  for (let next = stack.pop(); next; next = stack.pop()) {
    deepest = Math.max(deepest, next[1]);
    for (const child of next[0].subtodos as { subtodos: unknown[] }[]) stack.push([child, next[1] + 1]);
  }
  return deepest;
};

const paste = async (page: Page, text: string) => {
  await page.evaluate((t) => {
    if (window.__tasklarkFake) window.__tasklarkFake.clipboard = t;
  }, text);
  await page.getByRole("button", { name: "More options" }).click();
  await page.getByText("Paste from clipboard").click();
  return page.getByRole("dialog", { name: "Paste from clipboard" });
};

test("a list stored 1,300 levels deep starts, drawn down to the cap and the rest at it, and says so once", async ({
  page,
  context,
}) => {
  // Over a thousand blocks 64 deep to lay out, on a machine that runs other suites beside.
  test.setTimeout(90_000);
  await startMain(page, {
    storage: {
      workspaces: [{ name: "TODO", todos: [todo(1, "typed long ago"), ...chain(1300, 1000, "level")] }],
    },
  });
  await waitShown(page, 60_000);
  await expect.poll(async () => (await drawn(page)).length).toBe(1301);
  const rows = await drawn(page);
  expect(rows[0]).toEqual(["typed long ago", 0]);
  expect(rows.slice(1).map(([, depth]) => depth)).toEqual(
    Array.from({ length: 1300 }, (_, i) => Math.min(i, CAP - 1)),
  );
  // In words, beside the list: the keyboard stays where it was.
  const notice = page.getByTestId("save-notice");
  await expect(notice).toContainText("Some to-dos were moved up");
  await expect(notice).toContainText(
    `${(1300 - CAP).toLocaleString("en-US")} to-dos were saved nested deeper than ${CAP} levels: tasklark put them at level ${CAP}, in the same order. Nothing was removed`,
  );
  expect(
    await page.evaluate(() => document.activeElement?.closest("[data-testid=save-notice]") ?? null),
  ).toBeNull();
  await expect.poll(() => storedDepth(page)).toBe(CAP);

  // Once: the next start finds the list at the cap, all of it there, and says nothing.
  await page.close();
  const again = await context.newPage();
  await again.goto("/index.html?label=main");
  // Over a thousand blocks 64 deep drawn before the window shows.
  await waitShown(again, 60_000);
  await expect.poll(async () => (await drawn(again)).length).toBe(1301);
  await expect(again.locator("#todo-list")).toBeVisible();
  await expect(again.getByTestId("save-notice")).toHaveCount(0);
});

test("a paste one level past the cap puts its last line at the cap and says so", async ({ page }) => {
  test.setTimeout(90_000);
  await startMain(page, { storage: { workspaces: [{ name: "TODO", todos: [] }], celebrations: false } });
  await waitShown(page);
  const staircase = Array.from({ length: CAP + 1 }, (_, i) => `${" ".repeat(i)}- step ${i + 1}`).join("\n");
  const dialog = await paste(page, staircase);
  await expect(dialog).toContainText(`1 line nested deeper than ${CAP} levels was put at level ${CAP}`);
  await dialog.getByRole("button", { name: `Add ${CAP + 1} todos` }).click();
  await expect.poll(() => storedDepth(page)).toBe(CAP);
  await expect.poll(async () => (await drawn(page)).map(([, depth]) => depth).at(-1)).toBe(CAP - 1);
});

test("a NUL byte and other control characters are dropped, and every line after them pasted", async ({
  page,
}) => {
  await startMain(page, { storage: { workspaces: [{ name: "TODO", todos: [] }] } });
  await waitShown(page);
  const dialog = await paste(
    page,
    "- one\u0000\n- two\u0007\n    - three\u001b\n- fo\u0000ur\n- five\u007f\n- six",
  );
  await expect(dialog.getByRole("button", { name: "Add 6 todos" })).toBeVisible();
  await expect(dialog.locator(".paste-text")).toHaveText(["one", "two", "three", "four", "five", "six"]);
});

test("a file 10,000 levels deep is read, the question saying what goes to the cap", async ({ page }) => {
  await startMain(page, { storage: { workspaces: [{ name: "TODO", todos: [todo(1, "before")] }] } });
  await waitShown(page);
  // Written out by hand: JSON.stringify itself runs out of stack at this depth.
  let todos = "[]";
  for (let i = 10_000 - 1; i >= 0; i -= 1)
    todos = `[{"id":${100 + i},"text":"imported ${i + 1}","done":false,"subtodos":${todos}}]`;
  const file = `[{"name":"Deep","todos":${todos}}]`;
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "More options" }).click();
  await page.getByText("Import todos").click();
  await (
    await chooser
  ).setFiles({ name: "deep.json", mimeType: "application/json", buffer: Buffer.from(file) });
  const question = page.getByRole("alertdialog");
  await expect(question).toContainText(
    `Replace all current data with 1 workspace(s) from the file? ${(10_000 - CAP).toLocaleString("en-US")} todos nested deeper than ${CAP} levels will be moved up to level ${CAP}.`,
  );
  // Replacing draws the 10,000 to-dos as one block: tests/e2e/outside_input.mjs goes on from here.
  await question.getByRole("button", { name: "Cancel" }).click();
  await expect.poll(async () => (await drawn(page)).map(([text]) => text)).toEqual(["before"]);
});

test("a daily to-do ticked in 2030 while the clock ran ahead is open again", async ({ page }) => {
  const ticked = Date.UTC(2030, 0, 17, 12);
  await startMain(page, {
    storage: {
      workspaces: [
        {
          name: "TODO",
          todos: [todo(1, "water the plants", { done: true, recur: "daily", doneAt: ticked })],
        },
      ],
    },
  });
  await waitShown(page);
  await expect(page.locator('[data-id="1"] > .todo-card')).not.toHaveClass(/is-done/);
  await expect(page.locator('[data-id="1"]')).not.toContainText("Back");
});

test("an import of 20,000 to-dos draws its first screenful, and all of them are there after a restart", async ({
  page,
  context,
}) => {
  test.setTimeout(90_000);
  const roots = 4000;
  const todos = Array.from({ length: roots }, (_, r) =>
    todo(r * 10 + 10, `root ${r}`, {
      subtodos: [
        todo(r * 10 + 11, `child ${r}.1`, { subtodos: [todo(r * 10 + 14, `grandchild ${r}`)] }),
        todo(r * 10 + 12, `child ${r}.2`),
        todo(r * 10 + 13, `child ${r}.3`),
      ],
    }),
  );
  await startMain(page, { storage: { workspaces: [{ name: "TODO", todos: [todo(1, "before")] }] } });
  await waitShown(page);
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "More options" }).click();
  await page.getByText("Import todos").click();
  const file = JSON.stringify([{ name: "Imported", todos }]);
  await (
    await chooser
  ).setFiles({ name: "big.json", mimeType: "application/json", buffer: Buffer.from(file) });
  await page.getByRole("alertdialog").getByRole("button", { name: "Replace" }).click();
  await expect(page.locator('[data-id="10"] .todo-text').first()).toHaveValue("root 0");
  // Counted in the page: handing 20,000 to-dos over to the test takes longer than reading them.
  const count = (on: Page) =>
    on.evaluate(() => {
      const list = JSON.parse(localStorage.getItem("workspaces") ?? "[]") as {
        todos: { subtodos: unknown[] }[];
      }[];
      let all = 0;
      const stack = [...(list[0]?.todos ?? [])];
      for (let next = stack.pop(); next; next = stack.pop(), all += 1)
        stack.push(...(next.subtodos as { subtodos: unknown[] }[]));
      return all;
    });
  await expect.poll(() => count(page)).toBe(5 * roots);
  // The rest far below the view waits for a scroll: the import draws a screenful, not the list.
  expect(await page.locator("#todo-list .todo-item").count()).toBeLessThan(500);

  // A restart on the same storage.
  await page.close();
  const again = await context.newPage();
  await again.goto("/index.html?label=main");
  // Twenty thousand to-dos read and mended before the window shows, beside other suites.
  await waitShown(again, 60_000);
  await expect(again.locator('[data-id="10"] .todo-text').first()).toHaveValue("root 0");
  expect(await count(again)).toBe(5 * roots);
  await again.keyboard.press("Control+f");
  await again.getByRole("searchbox").fill(`grandchild ${roots - 1}`);
  await expect
    .poll(() =>
      again
        .locator("#todo-list .todo-text")
        .evaluateAll((fields) => fields.map((f) => (f as HTMLInputElement).value)),
    )
    .toEqual([`root ${roots - 1}`, `child ${roots - 1}.1`, `grandchild ${roots - 1}`]);
});
