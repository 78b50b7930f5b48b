// Every modal dialog of the main window keeps the keyboard: Tab and Shift+Tab stay in it, typing
// changes nothing behind it, Escape closes it, and the focus goes back to where it came from. The
// main page runs with the sync hook's stand-in (fixture main-sharing), signed in, so that the share
// dialog shows in all three of its views.
import { expect, test, type Locator, type Page } from "@playwright/test";
import { fixture } from "./fixtures";
import { startMain, todo, waitShown } from "./main-helpers";

const ME = { id: "u-me", name: "Me Myself", username: "me@example.com" };
const PEOPLE = [
  { id: "u-me", name: "Me Myself" },
  { id: "u-ann", name: "Ann Lee" },
];
const NAMES = { "u-me": "Me Myself", "u-ann": "Ann Lee", "u-own": "Olga Owner" };
const WORKSPACES = [
  { name: "Home", todos: [todo(1, "Water plants"), todo(2, "Call mum")] },
  {
    name: "Team",
    todos: [todo(10, "Budget")],
    shared: { id: "s-team", owner: "u-me", members: ["u-me", "u-ann"] },
  },
  {
    name: "Club",
    todos: [todo(20, "Pick a book")],
    shared: { id: "s-club", owner: "u-own", members: ["u-own", "u-me"] },
  },
];

async function start(page: Page) {
  await startMain(page, {
    url: fixture("main-sharing", "label=main"),
    storage: { workspaces: WORKSPACES, currentWorkspaceIndex: 0 },
  });
  await waitShown(page);
  await page.evaluate(
    ({ members, names, me }) =>
      window.__sync?.publish({ members, names, account: me, status: "online" as const }),
    { members: PEOPLE, names: NAMES, me: ME },
  );
}

const tab = (page: Page, index: number) => page.locator(`.tab[data-ws-index="${index}"]`);
const todoField = (page: Page, id: number) => page.locator(`.todo-item[data-id="${id}"] .todo-text`);
const ellipsis = (page: Page) => page.locator("#ellipsis-menu-btn");

/** Focuses a tab and opens its workspace menu on the entry given. */
async function tabMenu(page: Page, index: number, entry: string): Promise<Locator> {
  await tab(page, index).focus();
  await page.evaluate((entry) => window.__tasklarkFake?.chooseMenu([entry]), entry);
  await tab(page, index).click({ button: "right" });
  return tab(page, index);
}

/** Opens the ⋯ menu from the keyboard and picks an entry with Enter. */
async function optionsEntry(page: Page, entry: string): Promise<Locator> {
  await ellipsis(page).focus();
  await page.keyboard.press("Enter");
  await page.getByRole("menu", { name: "More options" }).getByRole("menuitem", { name: entry }).focus();
  await page.keyboard.press("Enter");
  return ellipsis(page);
}

interface Case {
  readonly name: string;
  /** Opens the dialog and answers the element that held the focus before it. */
  readonly open: (page: Page) => Promise<Locator>;
  readonly dialog: (page: Page) => Locator;
}

const byName = (role: "dialog" | "alertdialog", name: string | RegExp) => (page: Page) =>
  page.getByRole(role, { name });

const CASES: readonly Case[] = [
  { name: "edit prompt", open: (p) => tabMenu(p, 0, "Edit"), dialog: byName("dialog", "Edit workspace") },
  {
    name: "new workspace prompt",
    open: async (page) => {
      const button = page.getByTitle("More workspaces", { exact: true });
      await button.focus();
      await page.keyboard.press("Enter");
      await page.getByRole("button", { name: "New workspace" }).focus();
      await page.keyboard.press("Enter");
      // Escape in the prompt closes the popover too: the focus goes back to its button.
      return button;
    },
    dialog: byName("dialog", "New workspace"),
  },
  {
    name: "delete confirmation",
    open: (p) => tabMenu(p, 0, "Delete"),
    dialog: byName("alertdialog", 'Delete "Home"?'),
  },
  {
    name: "owner-only notice",
    open: async (page) => {
      await tab(page, 2).dblclick();
      return tab(page, 2);
    },
    dialog: byName("alertdialog", /^Only Olga Owner can edit/),
  },
  { name: "share dialog", open: (p) => tabMenu(p, 0, "Share…"), dialog: byName("dialog", "Share “Home”") },
  { name: "share dialog, owner", open: (p) => tabMenu(p, 1, "Sharing…"), dialog: byName("dialog", "“Team”") },
  {
    name: "share dialog, member",
    open: (p) => tabMenu(p, 2, "Sharing…"),
    dialog: byName("dialog", "“Club”"),
  },
  {
    name: "paste dialog",
    open: async (page) => {
      await page.evaluate(() => {
        if (window.__tasklarkFake) window.__tasklarkFake.clipboard = "- Eggs\n  - Free range\n- Bread";
      });
      return optionsEntry(page, "Paste from clipboard");
    },
    dialog: byName("dialog", "Paste from clipboard"),
  },
  {
    name: "changelog",
    open: async (page) => {
      await todoField(page, 2).focus();
      await page.evaluate(() => window.__tasklarkFake?.raise("tray-show-changelog"));
      return todoField(page, 2);
    },
    dialog: byName("dialog", "Changelog"),
  },
  {
    name: "shortcut recorder",
    open: (p) => optionsEntry(p, "Quick add shortcut"),
    dialog: byName("dialog", "Quick add shortcut"),
  },
];

/** What lies behind the dialogs: the store's list and the to-do fields' texts. */
const behind = (page: Page) =>
  page.evaluate(() => ({
    workspaces: JSON.stringify(window.__store?.getState().workspaces),
    fields: [...document.querySelectorAll<HTMLInputElement>(".todo-text")].map((field) => field.value),
  }));

declare global {
  interface Window {
    __focusSeen?: { inside: number; outside: number };
  }
}

const focusInside = (dialog: Locator) => dialog.evaluate((panel) => panel.contains(document.activeElement));

test.describe("modal dialogs keep the keyboard", () => {
  for (const { name, open, dialog: find } of CASES) {
    test(name, async ({ page }) => {
      await start(page);
      const opener = await open(page);
      const dialog = find(page);
      await expect(dialog).toBeVisible();
      const before = await behind(page);
      // The dialogs that focus a field do so a moment after opening.
      await expect.poll(() => focusInside(dialog)).toBe(true);

      // Every element that takes the focus while the keys are pressed, counted in the page.
      await dialog.evaluate((panel) => {
        const seen = (window.__focusSeen = { inside: 0, outside: 0 });
        document.addEventListener("focusin", (event) => {
          if (panel.contains(event.target as Node)) seen.inside++;
          else seen.outside++;
        });
      });
      for (const key of ["Tab", "Shift+Tab"]) {
        for (let i = 0; i < 20; i++) await page.keyboard.press(key);
        expect(await focusInside(dialog), `${key} ends inside`).toBe(true);
        await page.keyboard.type("zq");
      }
      expect(await page.evaluate(() => window.__focusSeen?.outside)).toBe(0);
      expect(await behind(page)).toEqual(before);

      await page.keyboard.press("Escape");
      await expect(dialog).toHaveCount(0);
      await expect(opener).toBeFocused();
      expect(await behind(page)).toEqual(before);
    });
  }

  test("focus put behind an open dialog is taken back into it", async ({ page }) => {
    await start(page);
    await page.evaluate(() => window.__tasklarkFake?.raise("tray-show-changelog"));
    const changelog = page.getByRole("dialog", { name: "Changelog" });
    await expect(changelog).toBeVisible();
    await todoField(page, 1).evaluate((field: HTMLElement) => field.focus());
    expect(await focusInside(changelog)).toBe(true);
    await page.keyboard.type("zq");
    await expect(todoField(page, 1)).toHaveValue("Water plants");
  });
});
