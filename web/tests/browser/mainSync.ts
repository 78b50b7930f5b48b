// Windows of the whole main page with the real sync engine, as people signed in to a test sync server:
// opening them, and the few steps the sharing tests and the sharing benchmark take in them.
import { expect, type Browser, type Page } from "@playwright/test";
import { fixture } from "./fixtures";
import { waitShown } from "./main-helpers";
import type { SyncServer } from "./syncServer";

export const MAIN_SYNC_ORIGIN = new URL(fixture("main-sync")).origin;

export interface Person {
  readonly id: string;
  readonly name: string;
  readonly username: string;
}

/** A person whose id is unique to `tag`, so the server's directory of earlier runs stays apart. */
export const person = (name: string, tag: string): Person => {
  const first = name.split(" ")[0]?.toLowerCase() ?? "";
  return { id: `u-${first}-${tag}`, name, username: `${first}@velmora.test` };
};

/**
 * The main window as `who`, signed in, in a browser context of its own; `workspaces` stored once.
 * `timeout`: how long its start and first sync may take (benchmarks of thousands of to-dos).
 */
export async function openWindow(
  browser: Browser,
  server: SyncServer,
  who: Person,
  workspaces: unknown[],
  timeout?: number,
): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 400, height: 500 } });
  const page = await context.newPage();
  const token = server.signer.token(who.id, who.name);
  await page.addInitScript(
    ([account, given, list]) => {
      window.__TASKLARK_FAKE_CONFIG__ = { auth: { account, token: given } };
      // Only the first load seeds the storage: a reload keeps what the page wrote.
      if (localStorage.getItem("workspaces") === null) {
        localStorage.setItem("workspaces", JSON.stringify(list));
        localStorage.setItem("currentWorkspaceIndex", "0");
      }
    },
    [who, token, workspaces] as const,
  );
  // This person is known to the server once its first state has come.
  const known = page.waitForResponse((answer) => answer.url().endsWith("/api/state") && answer.ok(), {
    ...(timeout === undefined ? {} : { timeout }),
  });
  await page.goto(fixture("main-sync", `label=main&base=${encodeURIComponent(server.url)}`));
  await waitShown(page, timeout);
  await known;
  return page;
}

/** The second line of the options menu's row of the account `who`; the menu is closed again after. */
export async function accountHint(page: Page, who: Person): Promise<string> {
  await page.locator("#ellipsis-menu-btn").click();
  const hint = page.getByRole("menuitem", { name: new RegExp(who.name) }).locator(".menu-hint");
  const text = (await hint.textContent()) ?? "";
  await page.keyboard.press("Escape");
  return text;
}

export const tab = (page: Page, index: number) => page.locator(`.tab[data-ws-index="${index}"]`);
/** The names of the workspaces in the window's list, in stored order. */
export const names = (page: Page) =>
  page.evaluate(() => window.__store?.getState().workspaces.map((workspace) => workspace.name));
export const field = (page: Page, id: number) =>
  page.locator(`.todo-item[data-id="${id}"] :is(input, textarea)`).first();
export const dialog = (page: Page) => page.getByRole("dialog");
export const question = (page: Page) => page.getByRole("alertdialog");
export const avatarsAt = (page: Page, id: number) =>
  page.locator(`.todo-item[data-id="${id}"] > .todo-card .todo-presence .presence-avatar`);
export const unsynced = (page: Page) =>
  page.evaluate(() => {
    const records = JSON.parse(localStorage.getItem("sharedSync") ?? "{}") as Record<
      string,
      { pending?: unknown[] }
    >;
    return Object.values(records).reduce((count, record) => count + (record.pending?.length ?? 0), 0);
  });

/** Chooses an entry of a tab's workspace menu (the menu is the host's; the in-page shell plays it). */
export async function fromMenu(page: Page, index: number, entry: string) {
  await page.evaluate((entry) => window.__tasklarkFake?.chooseMenu([entry]), entry);
  await tab(page, index).click({ button: "right" });
}

/**
 * The owner shares the workspace at `index` with `members` through its menu and the share dialog;
 * `timeout`: how long the server's answer may take (benchmarks of thousands of to-dos).
 */
export async function share(owner: Page, index: number, members: readonly Person[], timeout?: number) {
  await fromMenu(owner, index, "Share…");
  const box = dialog(owner);
  for (const member of members) await box.getByRole("checkbox", { name: member.name }).check();
  await box.getByRole("button", { name: "Share" }).click();
  await expect(box).toHaveCount(0, { ...(timeout === undefined ? {} : { timeout }) });
}

/** Texts of the root to-dos of the workspace named `name` in the window's store. */
export const textsIn = (page: Page, name: string) =>
  page.evaluate(
    (name) =>
      window.__store
        ?.getState()
        .workspaces.find((w) => w.name === name)
        ?.todos.map((t) => t.text),
    name,
  );

export interface TeamOptions {
  /** The owner's and the member's names: the share dialog lists people by name, and tests of one
   * server each need their own. */
  readonly names?: readonly [string, string];
  /** How long starting, sharing and the first sync may take (thousands of to-dos). */
  readonly timeout?: number;
}

/** The owner's workspace "Team" of `todos`, shared with the member, open in both windows (the
 * member's on its tab). */
export async function team(
  browser: Browser,
  server: SyncServer,
  tag: string,
  todos: unknown[],
  { names: [owner, member] = ["Ann Archer", "Bo Baker"], timeout }: TeamOptions = {},
): Promise<{ annPage: Page; boPage: Page; ann: Person; bo: Person }> {
  const ann = person(owner, tag);
  const bo = person(member, tag);
  const boPage = await openWindow(browser, server, bo, [{ name: "Bo's own", todos: [] }]);
  const annPage = await openWindow(browser, server, ann, [{ name: "Team", todos }], timeout);
  await share(annPage, 0, [bo], timeout);
  await expect
    .poll(() => names(boPage), { ...(timeout === undefined ? {} : { timeout }) })
    .toEqual(["Bo's own", "Team"]);
  await tab(boPage, 1).click();
  return { annPage, boPage, ann, bo };
}

/** A user coming back to the window: the engine refreshes on the first focus. */
export const focusWindow = (page: Page) => page.evaluate(() => window.dispatchEvent(new Event("focus")));
