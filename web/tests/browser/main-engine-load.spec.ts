// The sync engine's code is fetched only when there is something to sync: the built page on the in-page
// shell for what it finds at start, and the whole main window against the real sync server for a
// sign-in that comes later and shares a workspace.
import { expect, test, type Page } from "@playwright/test";
import { fixture } from "./fixtures";
import { startMain, todo, waitShown } from "./main-helpers";
import { MAIN_SYNC_ORIGIN, field, names, openWindow, person as personOf, share, tab } from "./mainSync";
import { serverAndBrowser } from "./serverAndBrowser";

const ENGINE_CHUNK = /\/assets\/SyncEngine-[^/]+\.js$/;

/** Counts the page's requests for the engine's chunk from now on. */
function engineFetches(page: Page): () => number {
  let count = 0;
  page.on("request", (request) => {
    if (ENGINE_CHUNK.test(new URL(request.url()).pathname)) count += 1;
  });
  return () => count;
}

const optionsMenuItem = async (page: Page, name: RegExp) => {
  await page.locator("#ellipsis-menu-btn").click();
  return page.getByRole("menuitem", { name });
};

const SHARED_ID = "22222222-2222-4222-8222-222222222222";
const sharedTeam = {
  name: "Team",
  todos: [todo(1, "Plan")],
  shared: { id: SHARED_ID, owner: "u-someone", members: ["u-someone"] },
};
const ACCOUNT = { id: "u-ann", name: "Ann Archer", username: "ann@velmora.test" };

test.describe("the built main page at start", () => {
  for (const { title, storage, account, fetched, menu } of [
    {
      title: "signed out with nothing shared: no engine",
      storage: {},
      account: null,
      fetched: 0,
      menu: /Sign in to share/,
    },
    {
      title: "an account the host keeps: the engine",
      storage: {},
      account: ACCOUNT,
      fetched: 1,
      menu: new RegExp(ACCOUNT.name),
    },
    {
      title: "a shared workspace in the list, signed out: the engine, which asks for a sign-in",
      storage: { workspaces: [{ name: "Mine", todos: [] }, sharedTeam] },
      account: null,
      fetched: 1,
      menu: /Sign in again to sync/,
    },
    {
      title: "sync records kept from an earlier run: the engine",
      storage: { sharedSync: { [SHARED_ID]: { server: [], version: 1, pending: [] } } },
      account: null,
      fetched: 1,
      menu: /Sign in to share/,
    },
  ]) {
    test(title, async ({ page }) => {
      const fetches = engineFetches(page);
      await startMain(page, {
        storage: { workspaces: [{ name: "Mine", todos: [] }], ...storage },
        config: { auth: { account, token: account === null ? null : "token" } },
      });
      await waitShown(page);
      // Every load the start would make has been made and answered.
      await page.waitForLoadState("networkidle");
      expect(fetches()).toBe(fetched);
      await expect(await optionsMenuItem(page, menu)).toBeVisible();
    });
  }
});

test.describe("signing in later", () => {
  test.setTimeout(60_000);
  const live = serverAndBrowser(MAIN_SYNC_ORIGIN);

  test("fetches the engine at the sign-in, which then shares a workspace with a signed-in person", async () => {
    const tag = test.info().testId;
    const ann = personOf("Ann Archer", tag);
    const bo = personOf("Bo Baker", tag);
    const boPage = await openWindow(live.browser, live.server, bo, [{ name: "Bo's own", todos: [] }]);

    const context = await live.browser.newContext({ viewport: { width: 400, height: 500 } });
    const annPage = await context.newPage();
    const fetches = engineFetches(annPage);
    const token = live.server.signer.token(ann.id, ann.name);
    await annPage.addInitScript(
      ([who, given, todo]) => {
        window.__TASKLARK_FAKE_CONFIG__ = { auth: { account: null, signInAccount: who, token: given } };
        if (localStorage.getItem("workspaces") === null)
          localStorage.setItem("workspaces", JSON.stringify([{ name: "Trip", todos: [todo] }]));
      },
      [ann, token, todo(60, "Tickets")] as const,
    );
    await annPage.goto(fixture("main-sync", `label=main&base=${encodeURIComponent(live.server.url)}`));
    await waitShown(annPage);
    await annPage.waitForLoadState("networkidle");
    expect(fetches()).toBe(0);

    // Typed before the engine is there: it is part of what gets shared.
    await field(annPage, 60).click();
    await annPage.keyboard.press("End");
    await annPage.keyboard.type(" booked");
    await (await optionsMenuItem(annPage, /Sign in to share/)).click();
    await expect.poll(fetches).toBe(1);
    await annPage.locator("#ellipsis-menu-btn").click();
    await expect(annPage.getByRole("menuitem", { name: new RegExp(ann.name) })).toBeVisible();
    await annPage.keyboard.press("Escape");

    await share(annPage, 0, [bo]);
    await expect.poll(() => names(boPage)).toEqual(["Bo's own", "Trip"]);
    await tab(boPage, 1).click();
    await expect(field(boPage, 60)).toHaveValue("Tickets booked");
    expect(fetches()).toBe(1);
  });
});
