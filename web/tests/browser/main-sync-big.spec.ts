// Real-sized work in shared workspaces, in whole main windows with the real sync engine against the
// real sync server: a 6,000-line paste through the paste dialog arrives whole in the other window, a
// queue of 1.5 MB made offline is kept through a reload and delivered when the network returns, and a
// paste one step past the workspace's to-do cap is refused at the paste while the edit before it goes.
import { expect, test, type Page } from "@playwright/test";
import { waitShown, todo } from "./main-helpers";
import {
  MAIN_SYNC_ORIGIN,
  accountHint,
  dialog,
  field,
  focusWindow,
  question,
  team,
  textsIn,
  unsynced,
} from "./mainSync";
import { serverAndBrowser } from "./serverAndBrowser";
import { WIRE_CAPS } from "../../src/sync/wireCaps";

// Each test pastes thousands of to-dos in one window and waits for all of them in the other.
test.setTimeout(90_000);

const live = serverAndBrowser(MAIN_SYNC_ORIGIN);

const teamOf = (names: readonly [string, string], todos: unknown[], timeout?: number) =>
  team(live.browser, live.server, test.info().testId, todos, { names, timeout });

/**
 * Puts `lines` on the clipboard and pastes them through the options menu and the paste dialog. The
 * menu button is found by its id: finding a button by its name computes the names of every button on
 * the page, which takes the locator minutes among the 30,000 of a list of 10,000 to-dos.
 */
async function pasteLines(page: Page, lines: readonly string[]): Promise<void> {
  await page.evaluate((text) => {
    if (window.__tasklarkFake) window.__tasklarkFake.clipboard = text;
  }, lines.join("\n"));
  await page.locator("#ellipsis-menu-btn").click();
  await page.getByRole("menuitem", { name: "Paste from clipboard" }).click();
  await dialog(page)
    .getByRole("button", { name: `Add ${lines.length} todos` })
    .click();
}

/** Texts of the root to-dos of the workspace `name` as the window last wrote them to local storage. */
const storedTexts = (page: Page, name: string) =>
  page.evaluate((name) => {
    const list = JSON.parse(localStorage.getItem("workspaces") ?? "[]") as {
      name: string;
      todos: { text: string }[];
    }[];
    return list.find((w) => w.name === name)?.todos.map((t) => t.text);
  }, name);

/** The sizes of the window's sends of queued operations (one POST per batch), as they are made. */
function sendSizes(page: Page): number[] {
  const sizes: number[] = [];
  page.on("request", (request) => {
    if (request.method() === "POST" && /\/api\/workspaces\/[^/]+\/ops$/.test(request.url()))
      sizes.push(request.postDataBuffer()?.length ?? 0);
  });
  return sizes;
}

/** Characters of the operations waiting in the window's sync queue, as stored. */
const queuedChars = (page: Page) =>
  page.evaluate(() => {
    const records = JSON.parse(localStorage.getItem("sharedSync") ?? "{}") as Record<
      string,
      { pending?: unknown[] }
    >;
    return Object.values(records).reduce(
      (sum, record) => sum + JSON.stringify(record.pending ?? []).length,
      0,
    );
  });

test("a 6,000-line paste in one window reaches the other member whole, in more than one batch", async () => {
  const { annPage, boPage } = await teamOf(["Ann Archer", "Bo Baker"], [todo(1, "Plan")]);
  const sends = sendSizes(annPage);
  const lines = Array.from({ length: 6000 }, (_, n) => `line ${n} of the big paste`);
  await pasteLines(annPage, lines);
  const want = ["Plan", ...lines];
  await expect.poll(() => textsIn(boPage, "Team"), { timeout: 60_000 }).toEqual(want);
  await expect.poll(() => storedTexts(boPage, "Team")).toEqual(want);
  await expect.poll(() => unsynced(annPage)).toBe(0);
  // Split under the engine's cap on a batch.
  expect(sends.length).toBeGreaterThan(1);
  for (const size of sends) expect(size).toBeLessThanOrEqual(WIRE_CAPS.batchBytes);
  expect(await storedTexts(annPage, "Team")).toEqual(want);
});

test("a 1.5 MB queue made offline is kept through a reload and delivered when the network returns", async () => {
  const { annPage, boPage, ann } = await teamOf(["Cy Cole", "Di Dunn"], [todo(1, "Plan")]);
  const context = annPage.context();
  await context.setOffline(true);
  const lines = Array.from({ length: 1600 }, (_, n) =>
    `line ${n}: `.padEnd(1000, "the quick brown fox jumps over the lazy dog "),
  );
  await pasteLines(annPage, lines);
  const want = ["Plan", ...lines];
  await expect.poll(() => queuedChars(annPage)).toBeGreaterThan(1_500_000);
  await expect.poll(() => accountHint(annPage, ann)).toBe("Offline · Sign out");

  // The page is reloaded with the server still out of reach (the page itself comes from loopback).
  const server = `${live.server.url}/**`;
  await context.route(server, (route) => route.abort("internetdisconnected"));
  await context.setOffline(false);
  try {
    await annPage.reload();
    await waitShown(annPage);
    await expect.poll(() => textsIn(annPage, "Team")).toEqual(want);
    expect(await queuedChars(annPage)).toBeGreaterThan(1_500_000);
    await expect.poll(() => accountHint(annPage, ann)).toBe("Offline · Sign out");
    expect(await textsIn(boPage, "Team")).toEqual(["Plan"]);
  } finally {
    await context.unroute(server);
  }
  await focusWindow(annPage);
  await expect.poll(() => unsynced(annPage), { timeout: 40_000 }).toBe(0);
  await focusWindow(boPage);
  await expect.poll(() => textsIn(boPage, "Team"), { timeout: 30_000 }).toEqual(want);
  expect(await accountHint(annPage, ann)).toBe("Sign out");
});

test("a paste one past the workspace's to-do cap is refused at the paste with words; the edit just before arrives", async () => {
  // Ten under the cap: a paste of eleven lines is one past it.
  const held = WIRE_CAPS.todos - 10;
  const todos = Array.from({ length: held }, (_, n) => todo(n + 1, `held ${n + 1}`));
  const slow = 60_000;
  const { annPage, boPage } = await teamOf(["Eve Eden", "Fay Ford"], todos, slow);
  await expect.poll(() => textsIn(boPage, "Team").then((t) => t?.length), { timeout: slow }).toBe(held);
  await expect.poll(() => unsynced(annPage)).toBe(0);

  // Ann's sends are held at the wire until the paste is refused: the edit is under way meanwhile.
  let release = () => {};
  const refused = new Promise<void>((done) => (release = done));
  await annPage.context().route("**/api/workspaces/*/ops", async (route) => {
    await refused;
    await route.continue();
  });
  await field(annPage, 1).click();
  await annPage.keyboard.press("End");
  await annPage.keyboard.type(" edited");
  await expect.poll(() => unsynced(annPage)).toBeGreaterThan(0);
  await pasteLines(
    annPage,
    Array.from({ length: 11 }, (_, n) => `pasted ${n}`),
  );
  const notice = question(annPage);
  await expect(notice).toContainText("Too many todos to share");
  await expect(notice).toContainText(
    `“Team” would hold 10,001 todos, and a shared workspace can hold at most 10,000. Nothing was pasted.`,
  );
  await notice.getByRole("button", { name: "OK" }).click();
  expect(await unsynced(annPage)).toBeGreaterThan(0);
  release();
  const want = ["held 1 edited", ...todos.slice(1).map((t) => t.text)];
  await expect.poll(() => textsIn(annPage, "Team")).toEqual(want);
  await expect.poll(() => unsynced(annPage)).toBe(0);
  await expect.poll(() => textsIn(boPage, "Team")).toEqual(want);
});
