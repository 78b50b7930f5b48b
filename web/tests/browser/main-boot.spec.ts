import { expect, test, type Page } from "@playwright/test";
import { FIRST_NEW_CARDS } from "../../src/views/list/blocksInSlices";
import { scrollToEnd, startMain, started, stored, todo, waitShown } from "./main-helpers";

test.describe("the page start-up", () => {
  for (const [label, view] of [
    ["main", "main"],
    ["themes", "themes"],
    ["quickadd", "quickadd"],
    ["shortcuts", "shortcuts"],
    ["settings", "main"],
  ] as const) {
    test(`the label ${label} draws the ${view} view`, async ({ page }) => {
      const errors: string[] = [];
      page.on("pageerror", (error) => errors.push(error.message));
      await page.goto(`/index.html?label=${label}`);
      await expect(page.locator("#root")).toHaveAttribute("data-view", view);
      if (view === "main") await expect(page.getByTestId("title-bar")).toBeVisible();
      if (view === "themes") await expect(page.locator("[data-theme-id]").first()).toBeVisible();
      expect(errors).toEqual([]);
    });
  }

  test("the document is transparent and unselectable before the stylesheet applies", async ({ page }) => {
    await page.route("**/assets/*.css", (route) => route.fulfill({ contentType: "text/css", body: "" }));
    await page.goto("/index.html?label=main");
    const look = await page.evaluate(() => {
      const style = getComputedStyle(document.body);
      return [style.backgroundColor, style.margin, style.overflow, style.userSelect, document.title];
    });
    expect(look).toEqual(["rgba(0, 0, 0, 0)", "0px", "hidden", "none", "tasklark"]);
  });

  test("the main window drops a stale preview before drawing, and follows a preview from another page", async ({
    context,
  }) => {
    const main = await context.newPage();
    await main.addInitScript(() => {
      if (!sessionStorage.getItem("seeded")) {
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("theme", "nord");
        localStorage.setItem("themePreview", "gruvbox");
      }
    });
    await main.goto("/index.html?label=main");
    await started(main);
    expect(
      await main.evaluate(() => [
        document.documentElement.dataset.theme,
        localStorage.getItem("themePreview"),
      ]),
    ).toEqual(["nord", null]);
    const other = await context.newPage();
    await other.goto("/index.html?label=shortcuts");
    await other.evaluate(() => localStorage.setItem("themePreview", "gruvbox"));
    await expect.poll(() => main.evaluate(() => document.documentElement.dataset.theme)).toBe("gruvbox");
    await other.evaluate(() => localStorage.removeItem("themePreview"));
    await expect.poll(() => main.evaluate(() => document.documentElement.dataset.theme)).toBe("nord");
  });
});

test.describe("a start with a long list", () => {
  const roots = 2000;
  const long = Array.from({ length: roots }, (_, i) => todo(i + 1, `todo ${i + 1}`));
  const blocks = (page: Page) => page.locator("#todo-list > .todo-item");

  test("draws a screenful of to-dos first, keeping the room of the rest, then the rest as the view comes near them", async ({
    page,
  }) => {
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.addInitScript(() => {
      const observer = new MutationObserver(() => {
        const list = document.querySelector("#todo-list");
        if (!list) return;
        observer.disconnect();
        const first = {
          blocks: list.querySelectorAll(":scope > .todo-item").length,
          height: list.scrollHeight,
        };
        (window as unknown as { __firstDraw: typeof first }).__firstDraw = first;
      });
      observer.observe(document, { childList: true, subtree: true });
    });
    await startMain(page, { storage: { workspaces: [{ name: "TODO", todos: long }] } });
    await waitShown(page);
    await scrollToEnd(page);
    await expect(blocks(page)).toHaveCount(roots);
    const first = await page.evaluate(
      () => (window as unknown as { __firstDraw: { blocks: number; height: number } }).__firstDraw,
    );
    expect(first.blocks).toBe(FIRST_NEW_CARDS);
    const height = await page.locator("#todo-list").evaluate((list) => list.scrollHeight);
    expect(first.height).toBeGreaterThan(height * 0.8);
    await expect(page.locator(".todo-rows-pending")).toHaveCount(0);
    expect(errors).toEqual([]);
  });

  test("draws a screenful of cards first when each block holds several", async ({ page }) => {
    // Blocks of five cards: a to-do, three sub-to-dos and one below them.
    const nested = Array.from({ length: 400 }, (_, i) =>
      todo(i * 10 + 1, `root ${i}`, {
        subtodos: [
          todo(i * 10 + 2, "a", { subtodos: [todo(i * 10 + 3, "b")] }),
          todo(i * 10 + 4, "c"),
          todo(i * 10 + 5, "d"),
        ],
      }),
    );
    await page.addInitScript(() => {
      const observer = new MutationObserver(() => {
        const list = document.querySelector("#todo-list");
        if (!list) return;
        observer.disconnect();
        (window as unknown as { __firstBlocks: number }).__firstBlocks =
          list.querySelectorAll(":scope > .todo-item").length;
      });
      observer.observe(document, { childList: true, subtree: true });
    });
    await startMain(page, { storage: { workspaces: [{ name: "TODO", todos: nested }] } });
    await waitShown(page);
    await scrollToEnd(page);
    await expect(blocks(page)).toHaveCount(nested.length);
    expect(await page.evaluate(() => (window as unknown as { __firstBlocks: number }).__firstBlocks)).toBe(
      FIRST_NEW_CARDS / 5,
    );
  });

  /**
   * Holds the page's animation frames until released, as a window that is not shown yet draws none:
   * the blocks past the first screenful then wait for their slices.
   */
  async function startHoldingFrames(page: Page): Promise<void> {
    await page.addInitScript(() => {
      const held = new Map<number, FrameRequestCallback>();
      let next = 0;
      const request = window.requestAnimationFrame.bind(window);
      const cancel = window.cancelAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => (held.set(--next, callback), next);
      window.cancelAnimationFrame = (id) => (id < 0 ? void held.delete(id) : cancel(id));
      (window as unknown as { __releaseFrames: () => void }).__releaseFrames = () => {
        window.requestAnimationFrame = request;
        window.cancelAnimationFrame = cancel;
        for (const callback of held.values()) request(callback);
        held.clear();
      };
    });
    await startMain(page, { storage: { workspaces: [{ name: "TODO", todos: long }] } });
    await waitShown(page);
    await expect(blocks(page)).toHaveCount(FIRST_NEW_CARDS);
  }

  /** The focused to-do: its id, whether it is the last top-level one, and its text. */
  const focusedTodo = (page: Page) =>
    page.evaluate(() => {
      const block = document.activeElement?.closest("#todo-list > .todo-item");
      if (!block) return null;
      return {
        id: Number(block.getAttribute("data-id")),
        last: block.parentElement?.querySelector(":scope > .todo-item:last-of-type") === block,
        text: (document.activeElement as HTMLInputElement).value,
      };
    });

  const cases: readonly [string, (page: Page) => Promise<void>, Record<string, unknown>][] = [
    [
      "a search for a to-do past the first screenful, and Enter",
      async (page) => {
        await page.keyboard.press("Control+f");
        await page.getByRole("searchbox").fill("todo 1500");
        await page.getByRole("searchbox").press("Enter");
      },
      { id: 1500, text: "todo 1500" },
    ],
    [
      "Tab from the last to-do drawn",
      async (page) => {
        await page.locator(`[data-id="${FIRST_NEW_CARDS}"] .todo-text`).click();
        await page.keyboard.press("Tab");
      },
      { id: FIRST_NEW_CARDS + 1, text: `todo ${FIRST_NEW_CARDS + 1}` },
    ],
    [
      'Shift+Tab from the "New todo" row below the room of the rest',
      async (page) => {
        await page.getByRole("button", { name: /New todo/ }).focus();
        await page.keyboard.press("Shift+Tab");
      },
      { id: roots, last: true, text: `todo ${roots}` },
    ],
    [
      'a new to-do from the "New todo" row below the room of the rest',
      async (page) => {
        await page.getByRole("button", { name: /New todo/ }).click();
      },
      { last: true, text: "" },
    ],
  ];
  for (const [name, act, focused] of cases) {
    test(`before a frame is drawn: ${name} draws the rest at once and focuses the to-do`, async ({
      page,
    }) => {
      await startHoldingFrames(page);
      await act(page);
      await expect.poll(() => focusedTodo(page)).toMatchObject(focused);
      await page.evaluate(() => (window as unknown as { __releaseFrames: () => void }).__releaseFrames());
      await expect(page.locator(".todo-rows-pending")).toHaveCount(0);
    });
  }

  test("before a frame is drawn, Shift+Tab among the drawn to-dos goes to the one before", async ({
    page,
  }) => {
    await startHoldingFrames(page);
    await page.locator('[data-id="20"] .todo-text').click();
    // The check box of 20 comes first, then the text of 19.
    await page.keyboard.press("Shift+Tab");
    await expect.poll(() => focusedTodo(page)).toMatchObject({ id: 20, text: "" });
    await page.keyboard.press("Shift+Tab");
    await expect.poll(() => focusedTodo(page)).toMatchObject({ id: 19, text: "todo 19" });
    await expect(page.locator(".todo-rows-pending")).toHaveCount(1);
  });

  test("before a frame is drawn, grabbing a to-do draws the rest, so it can be dropped at the end", async ({
    page,
  }) => {
    await startHoldingFrames(page);
    await page.keyboard.press("Control+e");
    const handle = page.locator('[data-id="1"] > .todo-card [title="Drag to reorder"]');
    const from = await handle.boundingBox();
    if (!from) throw new Error("no drag handle");
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await expect(blocks(page)).toHaveCount(roots);
    await page.locator("#todo-list").evaluate((list) => (list.scrollTop = list.scrollHeight));
    const last = await page.locator(`[data-id="${roots}"] > .todo-card`).boundingBox();
    if (!last) throw new Error("no last card");
    // At the card's left edge: at the top level, not inside the last to-do.
    await page.mouse.move(last.x + 2, last.y + last.height - 2, { steps: 4 });
    await page.mouse.up();
    await expect
      .poll(
        async () =>
          ((await stored(page, "workspaces")) as { todos: { id: number }[] }[])[0]?.todos.at(-1)?.id,
      )
      .toBe(1);
  });
});
