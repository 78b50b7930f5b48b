import { expect, test } from "@playwright/test";
import type { Page } from "@playwright/test";
import { card, focusedId, openList, storedOutline, textField, todo } from "./fixtures/todo-helpers";
import { scrollToEnd } from "./main-helpers";
import { abc, abcTodos, box, grab } from "./todoList";

interface Played {
  id: string | null;
  duration: number;
  delay: number;
}

/** Records every script animation from page start: the block's id, duration and delay. */
async function recordAnimations(page: Page) {
  await page.addInitScript(() => {
    const played: Played[] = [];
    (window as unknown as { __played: Played[] }).__played = played;
    const animate = Element.prototype.animate;
    Element.prototype.animate = function (this: Element, keyframes, options) {
      const timing = typeof options === "object" ? options : { duration: options };
      played.push({
        id: this.getAttribute("data-id"),
        duration: Number(timing?.duration ?? 0),
        delay: Number(timing?.delay ?? 0),
      });
      return animate.call(this, keyframes, options);
    };
  });
  return {
    played: () => page.evaluate(() => (window as unknown as { __played: Played[] }).__played),
    clear: () =>
      page.evaluate(() => void ((window as unknown as { __played: Played[] }).__played.length = 0)),
  };
}

test.describe("layout", () => {
  test("the list drawn at start appears at once; a view sharing no to-do with it fades in top first, 28 ms apart, none later than 280 ms", async ({
    page,
  }) => {
    const recorder = await recordAnimations(page);
    const many = Array.from({ length: 14 }, (_, i) => todo(i + 1, `t${i + 1}`));
    await openList(page, {
      workspaces: [
        { name: "TODO", todos: [todo(100, "first")] },
        { name: "Other", todos: many },
      ],
    });
    expect(await recorder.played()).toEqual([]);
    await page.evaluate(() => window.__todoFixture?.store.switchWorkspace(1));
    await expect(card(page, 14)).toHaveCount(1);
    const played = await recorder.played();
    expect(played.map((p) => p.id)).toEqual(many.map((t) => String(t.id)));
    expect(played.map((p) => p.delay)).toEqual([
      0, 28, 56, 84, 112, 140, 168, 196, 224, 252, 280, 280, 280, 280,
    ]);
    expect(new Set(played.map((p) => p.duration))).toEqual(new Set([360]));
  });

  test("rows stand one gap apart from the list's top padding on, a dragged-away row leaving no gap", async ({
    page,
  }) => {
    await openList(page, { workspaces: abc });
    const gaps = () =>
      page.locator("#todo-list").evaluate((list) => {
        const top = list.getBoundingClientRect().top;
        const rows = [...list.children].filter((row) => (row as HTMLElement).offsetHeight > 0);
        return rows.map((row, i) => {
          const box = row.getBoundingClientRect();
          const above = rows[i - 1]?.getBoundingClientRect();
          return Math.round(box.top - (above ? above.bottom : top));
        });
      });
    // a, b, c and the "New todo" row.
    expect(await gaps()).toEqual([8, 6, 6, 6]);
    for (const id of [1, 2]) {
      await page.locator(`[data-id="${id}"]`).evaluate((row) => row.classList.add("drag-hidden"));
      expect(await gaps()).toEqual([8, 6, 6]);
      await page.locator(`[data-id="${id}"]`).evaluate((row) => row.classList.remove("drag-hidden"));
    }
  });

  test("a list that grows at its end by thousands of to-dos draws a screenful at once, then the rest as the view comes near them; nothing is lost and the next change fades none of them in", async ({
    page,
  }) => {
    const recorder = await recordAnimations(page);
    await openList(page, { workspaces: abc, celebrations: false });
    const roots = 1200;
    const firstDraw = await page.evaluate(async (roots) => {
      const pasted = Array.from({ length: roots }, (_, i) => ({
        id: 10_000 + 2 * i,
        text: `p${i}`,
        done: false,
        subtodos: [{ id: 10_001 + 2 * i, text: `p${i} child`, done: false, subtodos: [] }],
      }));
      window.__todoFixture?.store.appendTodos(pasted);
      await new Promise((resolve) => setTimeout(resolve, 0));
      const list = document.querySelector("#todo-list") as HTMLElement;
      return { blocks: list.querySelectorAll(":scope > .todo-item").length, height: list.scrollHeight };
    }, roots);
    expect(firstDraw.blocks).toBeGreaterThan(20);
    expect(firstDraw.blocks).toBeLessThan(roots);
    // Far below the view the rest waits.
    await page.waitForTimeout(500);
    expect(await page.locator("#todo-list > .todo-item").count()).toBeLessThan(roots / 4);
    await scrollToEnd(page);
    await expect(page.locator("#todo-list > .todo-item")).toHaveCount(3 + roots);
    await expect(page.locator("#todo-list .todo-item")).toHaveCount(4 + 2 * roots);
    // The blocks still to come kept their room: the list hardly grows as they arrive.
    const height = await page.locator("#todo-list").evaluate((list) => list.scrollHeight);
    expect(firstDraw.height).toBeGreaterThan(height * 0.8);

    await page.locator("#todo-list").evaluate((list) => (list.scrollTop = list.scrollHeight));
    await expect(card(page, 10_001 + 2 * (roots - 1))).toBeInViewport();
    await expect(textField(page, 10_001 + 2 * (roots - 1))).toHaveValue(`p${roots - 1} child`);
    await recorder.clear();
    await page.evaluate((id) => window.__todoFixture?.store.deleteTodo(id), 10_000 + 2 * (roots - 3));
    await expect(card(page, 10_000 + 2 * (roots - 3))).toHaveCount(0);
    const played = await recorder.played();
    expect(played.filter((p) => p.duration === 360)).toEqual([]);
    expect(played.filter((p) => p.duration === 420).length).toBeGreaterThan(0);
  });

  test("a tick slides the to-do into the open Completed group while the others close up", async ({
    page,
  }) => {
    const recorder = await recordAnimations(page);
    await openList(page, {
      workspaces: [{ name: "TODO", todos: [todo(1, "a"), todo(2, "b"), todo(3, "done", { done: true })] }],
      expanded: [0],
      celebrations: false,
    });
    await recorder.clear();
    await card(page, 1).locator(".check-btn").click();
    await expect.poll(() => storedOutline(page)).toBe("b,done x,a x");
    const played = await recorder.played();
    // The check mark's pop, then the moves: a down into the group, b up, the header and "done" up.
    expect(played.filter((p) => p.duration === 420).map((p) => p.id)).toEqual(["2", null, "3", "1"]);
  });

  test("a top-level to-do past the first screenful is clipped to its box unless it holds the focus or a sub-to-do slides into it", async ({
    page,
  }) => {
    // The first forty blocks are a start's first draw: laid out whole, so the first frame lays out
    // nothing again.
    const first = Array.from({ length: 40 }, (_, i) => todo(100 + i, `first ${i}`));
    await openList(page, {
      workspaces: [{ name: "TODO", todos: [...first, ...abcTodos] }],
    });
    const drawing = (id: number) =>
      page.evaluate(
        (id) => getComputedStyle(document.querySelector(`[data-id="${id}"]`) as Element).contentVisibility,
        id,
      );
    expect([await drawing(100), await drawing(139), await drawing(1), await drawing(3)]).toEqual([
      "visible",
      "visible",
      "auto",
      "auto",
    ]);
    // In view, where the slide is seen.
    await page.locator("#todo-list").evaluate((list) => (list.scrollTop = list.scrollHeight));
    await page.evaluate(() => window.__todoFixture?.store.moveTodo(11, 3, 0));
    expect(await drawing(3)).toBe("visible");
    await expect.poll(() => drawing(3), { timeout: 2000 }).toBe("auto");
    expect(await storedOutline(page)).toMatch(/,a,b,c\[a1\]$/);
    await textField(page, 2).click();
    expect([await drawing(2), await drawing(3)]).toEqual(["visible", "auto"]);
  });

  test("under reduced motion a tick changes the list at once", async ({ page }) => {
    await page.emulateMedia({ reducedMotion: "reduce" });
    const recorder = await recordAnimations(page);
    await openList(page, {
      workspaces: [{ name: "TODO", todos: [todo(1, "a"), todo(2, "b")] }],
      expanded: [0],
    });
    await card(page, 1).locator(".check-btn").click();
    await expect.poll(() => storedOutline(page)).toBe("b,a x");
    expect(await recorder.played()).toEqual([]);
  });

  test("done sub-to-dos at the end sit behind a closed Completed header", async ({ page }) => {
    await openList(page, {
      workspaces: [
        {
          name: "TODO",
          todos: [
            todo(1, "p", {
              subtodos: [todo(2, "open"), todo(3, "d1", { done: true }), todo(4, "d2", { done: true })],
            }),
          ],
        },
      ],
    });
    const header = page.locator('[data-id="1"] .subtodos .completed-header');
    await expect(header).toContainText("Completed");
    await expect(header).toContainText("2");
    await expect(page.locator('[data-id="3"]')).toHaveCount(0);
    const trash = header.locator('[title="Delete completed subtodos"]');
    await expect(trash).toHaveCSS("opacity", "0");
    await header.getByTitle("Show completed todos").click();
    await expect(page.locator('[data-id="3"]')).toBeVisible();
    await page.keyboard.press("Alt+e");
    await expect(trash).toHaveCSS("opacity", "1");
    await trash.click();
    await expect.poll(() => storedOutline(page)).toBe("p[open]");
  });

  test("Show all: the workspace stripe, no handle, and Enter adds nothing", async ({ page }) => {
    await openList(page, {
      workspaces: [
        { name: "A", color: "#f87171", todos: [todo(1, "a")] },
        { name: "B", todos: [todo(2, "b")] },
      ],
      showAll: true,
      editMode: true,
    });
    await expect(card(page, 1).locator(".todo-stripe")).toHaveCount(1);
    await expect(card(page, 2).locator(".todo-stripe")).toHaveCount(0);
    expect(await card(page, 1).evaluate((el) => el.style.getPropertyValue("--accent"))).toBe("var(--ws-0)");
    await expect(page.locator('[title="Drag to reorder"]')).toHaveCount(0);
    await expect(page.locator(".add-todo-help")).toHaveCount(0);
    await textField(page, 1).click();
    await page.keyboard.press("Enter");
    await page.waitForTimeout(50);
    await expect(page.locator(".todo-item")).toHaveCount(2);
  });

  test("a search dims the context, expands everything and forms no Completed group", async ({ page }) => {
    await openList(page, {
      workspaces: [
        {
          name: "TODO",
          todos: [
            todo(1, "parent", { subtodos: [todo(2, "milk"), todo(3, "bread", { done: true })] }),
            todo(4, "x"),
          ],
        },
      ],
      collapsed: [1],
      search: "milk",
    });
    await expect(card(page, 1)).toHaveClass(/opacity-50/);
    await expect(card(page, 2)).not.toHaveClass(/opacity-50/);
    await expect(page.locator(".completed-header")).toHaveCount(0);
    await expect(page.locator('[data-id="4"]')).toHaveCount(0);
  });
});

test.describe("empty views", () => {
  const titles = [
    "A fresh start",
    "Nothing to do… yet",
    "Clear skies ahead",
    "All quiet here",
    "Your list is empty",
  ];

  test("an empty workspace greets and adds a to-do with its button or Enter", async ({ page }) => {
    await openList(page, {});
    const title = await page.locator("#todo-list .font-semibold").first().textContent();
    expect(titles).toContain(title);
    await expect(page.locator("#todo-list svg .empty-float")).toHaveCount(1);
    await page.getByRole("button", { name: /New todo/ }).click();
    await expect(page.locator(".todo-item")).toHaveCount(1);
    await expect.poll(() => focusedId(page)).not.toBeNull();
    await page.keyboard.press("Backspace");
    await expect(page.locator(".todo-item")).toHaveCount(0);
    await page.locator("#todo-list").focus();
    await page.keyboard.press("Enter");
    await expect(page.locator(".todo-item")).toHaveCount(1);
  });

  test("Show all with nothing in it says so and offers no button", async ({ page }) => {
    await openList(page, { showAll: true });
    await expect(page.getByText("No todos anywhere")).toBeVisible();
    await expect(page.getByText("Pick a workspace to start adding todos.")).toBeVisible();
    await expect(page.getByRole("button")).toHaveCount(0);
  });

  test("a search without results shows the query in curly quotes", async ({ page }) => {
    await openList(page, { workspaces: abc, search: "zebra" });
    await expect(page.getByText("No todos match")).toBeVisible();
    await expect(page.getByText("“zebra”")).toBeVisible();
  });
});

test("screenshot: nesting, chips, a done group and a drag in progress", async ({ page }) => {
  await openList(page, {
    workspaces: [
      {
        name: "TODO",
        todos: [
          todo(1, "Plan the trip", {
            priority: 3,
            tags: ["travel"],
            subtodos: [
              todo(11, "Book flights", { recur: "weekly" }),
              todo(12, "Pack", { subtodos: [todo(121, "Charger"), todo(122, "Passport", { done: true })] }),
            ],
          }),
          todo(2, "Call mum", { tags: ["family"], priority: 2 }),
          todo(3, "Water plants", { recur: "daily" }),
          todo(4, "Old thing", { done: true }),
          todo(5, "Paid rent", { done: true, tags: ["home"] }),
        ],
      },
    ],
    expanded: [0, 12],
  });
  await page.waitForTimeout(600);
  await page.screenshot({ path: "test-results/todo-list.png" });
  await page.keyboard.press("Alt+e");
  await page.waitForTimeout(300);
  const b = await box(page, '[data-id="2"] > .todo-card');
  await grab(page, 3);
  await page.mouse.move(b.x + 40, b.y + b.height / 2 + 6, { steps: 4 });
  await page.screenshot({ path: "test-results/todo-list-drag.png" });
  await page.mouse.up();
});
