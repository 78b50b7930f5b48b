// The workspace tab bar: its tabs and popover, dragging to reorder, the highlight and scrolling, and
// the shared marks.
import { expect, test } from "@playwright/test";
import { fixture } from "./fixtures";
import { centre, current, indicator, indicatorAndTab, moreButton, names, pill, tab } from "./tabsBar";

test.describe("tabs and popover", () => {
  test("with every workspace unpinned the strip is empty and the button shows the current name", async ({
    page,
  }) => {
    await page.goto(fixture("tabs-bar", "set=unpinned&current=1"));
    await expect(page.locator(".tab")).toHaveCount(0);
    await expect(moreButton(page)).toHaveText("Beta");
    // No current tab was ever drawn, so there is no highlight to show.
    await expect(indicator(page)).toHaveCount(0);
    await moreButton(page).click();
    await expect(page.getByText("More workspaces", { exact: true })).toBeVisible();
    await expect(pill(page, 1)).toHaveAttribute("aria-current", "true");
    await expect(pill(page, 0)).not.toHaveAttribute("aria-current", "true");
  });

  test("with every workspace pinned the popover holds only New workspace", async ({ page }) => {
    await page.goto(fixture("tabs-bar", "set=pinned"));
    await expect(page.locator(".tab")).toHaveCount(2);
    await moreButton(page).click();
    const popover = page.locator(".popover");
    await expect(popover).toHaveText("New workspace");
    await expect(page.locator(".workspace-pill")).toHaveCount(0);
  });

  test("a missing pinned flag is a tab; pinned false is only in the popover", async ({ page }) => {
    await page.goto(fixture("tabs-bar"));
    await expect(page.locator(".tab")).toHaveText(["Inbox", "Work", "Team"]);
    await expect(tab(page, 0)).toHaveAttribute("aria-selected", "true");
    // The current tab has no dot; the popover's other pills do.
    await expect(tab(page, 0).locator(".color-dot")).toHaveCount(0);
    await moreButton(page).click();
    await expect(page.locator(".workspace-pill")).toHaveText(["Someday", "Ideas"]);
    await expect(pill(page, 3).locator(".color-dot")).toHaveCount(1);
    await pill(page, 3).click();
    await expect(page.locator(".popover")).toHaveCount(0);
    expect(await current(page)).toBe("Someday");
    await expect(moreButton(page)).toHaveText("Someday");
    await expect(indicator(page)).toHaveCSS("opacity", "0");
  });

  test("Show all highlights nothing, dots every coloured tab, and the folded row reads All todos", async ({
    page,
  }) => {
    await page.goto(fixture("tabs-bar"));
    await indicatorAndTab(page, 0);
    await page.evaluate(() => window.__store?.showAllTodos());
    await expect(page.locator('.tab[aria-selected="true"]')).toHaveCount(0);
    await expect(indicator(page)).toHaveCSS("opacity", "0");
    await expect(tab(page, 0).locator(".color-dot")).toHaveCount(1);
    await moreButton(page).click();
    await expect(page.locator(".workspace-pill[aria-current]")).toHaveCount(0);
    await page.getByTitle("Collapse workspaces").click();
    await expect(page.locator(".popover")).toHaveCount(0);
    const folded = page.getByTitle("Show workspaces");
    await expect(folded).toHaveText("All todos");
    await expect(folded.locator(".presence-small")).toHaveCount(0);
    await expect(page.locator(".tab-strip")).toHaveCount(0);
    await folded.click();
    await expect(page.locator(".tab")).toHaveCount(3);
  });

  test("a colour that is not a colour is drawn as none; another colour as stored", async ({ page }) => {
    await page.goto(fixture("tabs-bar", "set=colours&current=0"));
    await expect(tab(page, 1).locator(".color-dot")).toHaveCount(0);
    await expect(tab(page, 2).locator(".color-dot")).toHaveCSS("background-color", "rgb(18, 52, 86)");
    const styles = await page.evaluate(() =>
      [...document.querySelectorAll("[style]")].map((e) => e.getAttribute("style")),
    );
    expect(styles.join(" ")).not.toContain("url(");
  });
});

test.describe("drag to reorder", () => {
  test("moving exactly 4 px and releasing is a click", async ({ page }) => {
    await page.goto(fixture("tabs-bar", "current=1"));
    const { x, y } = await centre(tab(page, 0));
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 4, y - 4);
    await page.mouse.up();
    expect(await current(page)).toBe("Inbox");
    expect(await names(page)).toEqual(["Inbox", "Work", "Team", "Someday", "Ideas"]);
  });

  test("onto the neighbour's left half changes nothing; onto its right half moves behind it", async ({
    page,
  }) => {
    await page.goto(fixture("tabs-bar", "current=1"));
    const a = await centre(tab(page, 0));
    const b = await centre(tab(page, 1));
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.box.x + 3, b.y, { steps: 4 });
    await expect(page.locator('.drop-marker[data-side="before"]')).toHaveCount(1);
    await page.mouse.up();
    expect(await names(page)).toEqual(["Inbox", "Work", "Team", "Someday", "Ideas"]);
    expect(await page.evaluate(() => window.__store?.undo())).toBe(false);

    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.box.x + b.box.width - 3, b.y, { steps: 4 });
    await expect(tab(page, 1).locator('.drop-marker[data-side="after"]')).toHaveCount(1);
    // While dragging the whole page shows the grabbing hand and selects no text.
    expect(await page.evaluate(() => [document.body.style.cursor, document.body.style.userSelect])).toEqual([
      "grabbing",
      "none",
    ]);
    await page.mouse.up();
    expect(await names(page)).toEqual(["Work", "Inbox", "Team", "Someday", "Ideas"]);
    expect(await current(page)).toBe("Work");
    await expect(page.locator(".drop-marker")).toHaveCount(0);
    expect(await page.evaluate(() => document.body.style.cursor)).toBe("");
  });

  // The current tab is kept in view, so the strip rests at its start, or at its end for the last tab.
  for (const { name, query, from, onto, side, atEnd } of [
    { name: "before the first tab", query: "", from: 1, onto: 0, side: "before", atEnd: false },
    {
      name: "after the last tab",
      query: "set=long&current=13",
      from: 12,
      onto: 13,
      side: "after",
      atEnd: true,
    },
  ]) {
    test(`the drop marker ${name} lies wholly inside the strip's visible box`, async ({ page }) => {
      await page.goto(fixture("tabs-bar", query));
      const strip = page.locator(".tab-strip");
      await expect
        .poll(() =>
          strip.evaluate((el) => el.scrollLeft > 0 && el.scrollLeft + el.clientWidth >= el.scrollWidth - 1),
        )
        .toBe(atEnd);
      const source = await centre(tab(page, from));
      const target = await centre(tab(page, onto));
      await page.mouse.move(source.x, source.y);
      await page.mouse.down();
      const x = side === "before" ? target.box.x + 3 : target.box.x + target.box.width - 3;
      await page.mouse.move(x, target.y, { steps: 4 });
      const marker = tab(page, onto).locator(`.drop-marker[data-side="${side}"]`);
      await expect(marker).toHaveCount(1);
      const [box, visible] = await Promise.all([marker.boundingBox(), strip.boundingBox()]);
      if (!box || !visible) throw new Error("not drawn");
      expect(box.width).toBe(2);
      expect(box.x).toBeGreaterThanOrEqual(visible.x);
      expect(box.x + box.width).toBeLessThanOrEqual(visible.x + visible.width);
      expect(box.y).toBeGreaterThanOrEqual(visible.y);
      expect(box.y + box.height).toBeLessThanOrEqual(visible.y + visible.height);
      const bar = await page.locator(".workspace-tab-bar").boundingBox();
      await page.screenshot({
        path: `test-results/tabs-shots/drop-marker-${side}.png`,
        clip: bar ?? undefined,
      });
      await page.mouse.up();
    });
  }

  test("the strip's tabs start at the bar's 6 px padding", async ({ page }) => {
    await page.goto(fixture("tabs-bar"));
    const [first, bar] = await Promise.all([
      tab(page, 0).boundingBox(),
      page.locator(".workspace-tab-bar").boundingBox(),
    ]);
    expect((first?.x ?? 0) - (bar?.x ?? 0)).toBe(6);
  });

  test("dragging onto a tab and leaving the strip before releasing changes nothing", async ({ page }) => {
    await page.goto(fixture("tabs-bar"));
    const a = await centre(tab(page, 0));
    const c = await centre(tab(page, 2));
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(c.x + 5, c.y, { steps: 5 });
    await expect(page.locator(".drop-marker")).toHaveCount(1);
    await page.mouse.move(c.x, c.y - 200, { steps: 3 });
    await expect(page.locator(".drop-marker")).toHaveCount(0);
    await page.mouse.up();
    expect(await names(page)).toEqual(["Inbox", "Work", "Team", "Someday", "Ideas"]);
  });

  test("a drag released back over the dragged tab still selects that workspace", async ({ page }) => {
    await page.goto(fixture("tabs-bar", "current=2"));
    const a = await centre(tab(page, 0));
    const b = await centre(tab(page, 1));
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.box.x + b.box.width - 3, b.y, { steps: 4 });
    // One quick move straight back: the target stays, and the release over the dragged tab is a click.
    await page.mouse.move(a.x, a.y);
    await page.mouse.up();
    expect(await names(page)).toEqual(["Work", "Inbox", "Team", "Someday", "Ideas"]);
    expect(await current(page)).toBe("Inbox");
  });

  test("popover entries reorder among themselves and never onto a tab", async ({ page }) => {
    await page.goto(fixture("tabs-bar"));
    await moreButton(page).click();
    const someday = await centre(pill(page, 3));
    const ideas = await centre(pill(page, 4));
    await page.mouse.move(someday.x, someday.y);
    await page.mouse.down();
    await page.mouse.move(ideas.box.x + ideas.box.width - 2, ideas.y, { steps: 4 });
    await page.mouse.up();
    expect(await names(page)).toEqual(["Inbox", "Work", "Team", "Ideas", "Someday"]);

    // A release over another pill is no click, so the popover is still open.
    const entry = await centre(pill(page, 4));
    const work = await centre(tab(page, 1));
    await page.mouse.move(entry.x, entry.y);
    await page.mouse.down();
    await page.mouse.move(work.x - 5, work.y, { steps: 6 });
    await expect(page.locator(".drop-marker")).toHaveCount(0);
    await page.mouse.up();
    expect(await names(page)).toEqual(["Inbox", "Work", "Team", "Ideas", "Someday"]);
  });
});

test.describe("indicator and scrolling", () => {
  test("switching far across a long strip keeps 24 px free and the highlight follows", async ({ page }) => {
    await page.goto(fixture("tabs-bar", "set=long"));
    await indicatorAndTab(page, 0);
    const margins = (index: number) =>
      page.evaluate((i) => {
        const strip = document.querySelector<HTMLElement>(".tab-strip");
        const el = document.querySelector<HTMLElement>(`.tab[data-ws-index="${i}"]`);
        if (!strip || !el) return null;
        return {
          left: el.offsetLeft - strip.scrollLeft,
          right: strip.scrollLeft + strip.clientWidth - (el.offsetLeft + el.offsetWidth),
        };
      }, index);

    await page.evaluate(() => window.__store?.switchWorkspace(12));
    await expect.poll(async () => (await margins(12))?.right).toBe(24);
    await indicatorAndTab(page, 12);

    await page.evaluate(() => window.__store?.switchWorkspace(1));
    await expect.poll(async () => (await margins(1))?.left).toBe(24);
    await indicatorAndTab(page, 1);
  });

  test("the wheel scrolls the strip sideways", async ({ page }) => {
    await page.goto(fixture("tabs-bar", "set=long"));
    const { x, y } = await centre(tab(page, 1));
    await page.mouse.move(x, y);
    await page.mouse.wheel(0, 120);
    await expect.poll(() => page.locator(".tab-strip").evaluate((el) => el.scrollLeft)).toBeGreaterThan(0);
  });

  test("renaming the current tab to a longer name widens the highlight", async ({ page }) => {
    await page.goto(fixture("tabs-bar", "set=pinned&current=1"));
    await indicatorAndTab(page, 1);
    const before = await indicator(page).evaluate((el) => el.getBoundingClientRect().width);
    await page.evaluate(() => window.__store?.renameWorkspace(1, "Beta with a much longer name"));
    await indicatorAndTab(page, 1);
    const after = await indicator(page).evaluate((el) => el.getBoundingClientRect().width);
    expect(after).toBeGreaterThan(before + 50);
  });

  test("a dot appearing on an earlier tab moves the highlight with the current tab", async ({ page }) => {
    await page.goto(fixture("tabs-bar", "set=pinned&current=1"));
    await indicatorAndTab(page, 1);
    await page.evaluate(() => window.__store?.renameWorkspace(0, "Alpha", "#f87171"));
    await expect(tab(page, 0).locator(".color-dot")).toHaveCount(1);
    await indicatorAndTab(page, 1);
  });
});

test.describe("shared marks", () => {
  test("a shared workspace with nobody present shows the shared icon, dim unless online", async ({
    page,
  }) => {
    await page.goto(fixture("tabs-bar", "status=offline"));
    const icon = tab(page, 2).locator(".shared-icon");
    await expect(icon).toHaveAttribute("title", "Shared · not syncing right now");
    await expect(icon).toHaveCSS("opacity", "0.3");
    await page.goto(fixture("tabs-bar", "status=online&me=u-me"));
    await expect(icon).toHaveAttribute("title", "Shared");
    await expect(icon).toHaveCSS("opacity", "0.7");
  });

  test("the people present show as avatars with where they are", async ({ page }) => {
    await page.goto(fixture("tabs-bar", "status=online&me=u-me&presence=1&current=2"));
    const stack = tab(page, 2).locator(".presence");
    await expect(stack.locator(".presence-avatar")).toHaveText(["AL", "BS"]);
    await expect(stack).toHaveAttribute("title", "Ann Lee · on “Plan the release”\nBob Stone · here");
    await page.getByTitle("Collapse workspaces").click();
    await expect(page.getByTitle("Show workspaces").locator(".presence-small .presence-avatar")).toHaveCount(
      2,
    );
  });

  test("screenshot: tabs with a colour, a shared workspace with people, and the popover", async ({
    page,
  }) => {
    await page.goto(fixture("tabs-bar", "status=online&me=u-me&presence=1&current=1"));
    await indicatorAndTab(page, 1);
    await page.screenshot({ path: "test-results/tabs-shots/tabs-bar.png" });
    await moreButton(page).click();
    await page.waitForTimeout(300);
    await page.screenshot({ path: "test-results/tabs-shots/tabs-popover.png" });
  });
});
