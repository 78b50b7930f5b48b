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

test("a list stored 1,300 levels deep starts, drawn down to the cap and the rest at it", async ({ page }) => {
  // Over a thousand blocks 64 deep to lay out, on a machine that runs other suites beside.
  test.setTimeout(90_000);
  await startMain(page, {
    storage: {
      workspaces: [{ name: "TODO", todos: [todo(1, "typed long ago"), ...chain(1300, 1000, "level")] }],
    },
  });
  await waitShown(page);
  await expect.poll(async () => (await drawn(page)).length).toBe(1301);
  const rows = await drawn(page);
  expect(rows[0]).toEqual(["typed long ago", 0]);
  expect(rows.slice(1).map(([, depth]) => depth)).toEqual(
    Array.from({ length: 1300 }, (_, i) => Math.min(i, CAP - 1)),
  );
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
