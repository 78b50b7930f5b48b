// useSync and the sync engine in Chromium against the real sync server over HTTPS: two people in two
// browser contexts (each with its own local storage), tokens signed for the run by the test.
import { expect, test, type Page } from "@playwright/test";
import { fixture } from "./fixtures";
import { serverAndBrowser } from "./serverAndBrowser";
import type { Workspace } from "../../src/store/types";

const FIXTURE_ORIGIN = new URL(fixture("sync-engine")).origin;
const ANN = { id: "u-ann", name: "Ann Archer", username: "ann@velmora.test" };
const BO = { id: "u-bo", name: "Bo Baker", username: "bo@velmora.test" };

const live = serverAndBrowser(FIXTURE_ORIGIN);

/** The fixture as `person` in a browser context of their own, with `workspaces` stored beforehand. */
async function open(person: typeof ANN, workspaces: Workspace[]): Promise<Page> {
  const context = await live.browser.newContext();
  const page = await context.newPage();
  const token = live.server.signer.token(person.id, person.name);
  await page.addInitScript(
    ([account, given, list]) => {
      window.__TASKLARK_FAKE_CONFIG__ = { auth: { account, token: given } };
      if (localStorage.getItem("workspaces") === null)
        localStorage.setItem("workspaces", JSON.stringify(list));
    },
    [person, token, workspaces] as const,
  );
  await page.goto(fixture("sync-engine", `base=${encodeURIComponent(live.server.url)}`));
  await expect(page.locator("#status")).toHaveText("online");
  await expect(page.locator("#account")).toHaveText(person.name);
  return page;
}

const todo = (id: number, text: string) => ({ id, text, done: false, subtodos: [] });

test("two people: a shared workspace arrives, edits travel both ways, presence comes and goes", async () => {
  const bo = await open(BO, [{ name: "Bo's own", todos: [] }]);
  const ann = await open(ANN, [{ name: "Team", todos: [todo(1, "Plan"), todo(2, "Call")] }]);
  await ann.evaluate(async (member) => {
    const fx = window.__engineFixture;
    const team = fx?.store.workspaces()[0];
    if (fx && team) await fx.engine.share(team, [member]);
  }, BO.id);
  // Bo hears of it on the hub and fetches it.
  await expect(bo.locator("#shared li")).toHaveText(["Plan", "Call"]);
  // Ann's first state came after Bo had used sharing: her directory names him.
  await expect(ann.locator("#names")).toContainText(BO.name);

  // Ann types; the time until Bo's page shows it is the batching window plus the round trip.
  const started = Date.now();
  await ann.evaluate(() => {
    const store = window.__engineFixture?.store;
    store?.switchWorkspace(0);
    store?.updateTodoText(1, "Plan the offsite");
  });
  await expect(bo.locator("#shared li").first()).toHaveText("Plan the offsite");
  const elapsed = Date.now() - started;
  test.info().annotations.push({ type: "edit → other page", description: `${elapsed} ms` });
  console.log(`edit in one page → text in the other: ${elapsed} ms`);

  await bo.evaluate(() => {
    const store = window.__engineFixture?.store;
    const at = store?.workspaces().findIndex((w) => w.shared !== undefined) ?? -1;
    store?.switchWorkspace(at);
    store?.updateTodoText(2, "Call the venue");
  });
  await expect(ann.locator("#shared li")).toHaveText(["Plan the offsite", "Call the venue"]);

  const id = await ann.evaluate(() => window.__engineFixture?.store.workspaces()[0]?.shared?.id ?? "");
  await bo.evaluate((workspace) => window.__engineFixture?.setLocation({ workspace, todo: 2 }), id);
  await expect(ann.locator("#presence")).toHaveText(JSON.stringify({ [id]: [{ user: BO.id, todo: 2 }] }));
  // Bo's page is hidden: the hub is told he is nowhere.
  await bo.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  await expect(ann.locator("#presence")).toHaveText("{}");
  await expect(bo.locator("#presence")).toHaveText("{}");
});

test("a member taken out of a workspace gets the removed notice once; the owner's delete shows none", async () => {
  const bo = await open(BO, [{ name: "Bo's own", todos: [] }]);
  const ann = await open(ANN, [{ name: "Trip", todos: [todo(5, "Tickets")] }]);
  await ann.evaluate(async (member) => {
    const fx = window.__engineFixture;
    const trip = fx?.store.workspaces()[0];
    if (fx && trip) await fx.engine.share(trip, [member]);
  }, BO.id);
  await expect(bo.locator("#shared li")).toHaveText(["Tickets"]);
  await ann.evaluate(async () => {
    const fx = window.__engineFixture;
    const id = fx?.store.workspaces()[0]?.shared?.id;
    if (fx && id) await fx.engine.setMembers(id, []);
  });
  await expect(bo.locator("#removed")).toHaveText("Trip");
  await expect(bo.locator("#shared li")).toHaveCount(0);
  await ann.evaluate(async () => {
    const fx = window.__engineFixture;
    const id = fx?.store.workspaces()[0]?.shared?.id;
    if (fx && id) await fx.engine.remove(id);
  });
  await expect(ann.locator("#shared li")).toHaveCount(0);
  await expect(ann.locator("#removed")).toHaveText("");
});
