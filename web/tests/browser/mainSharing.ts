// The main window on the sync hook's stand-in (fixture main-sharing), signed in with people to share
// with: the workspaces, the start and the steps of the sharing, commands and presence tests.
import type { Page } from "@playwright/test";
import { fixture } from "./fixtures";
import { startMain, todo, waitShown } from "./main-helpers";
import type { Outcome } from "./fixtures/main-sharing";

export const ME = { id: "u-me", name: "Me Myself", username: "me@example.com" };
const PEOPLE = [
  { id: "u-me", name: "Me Myself" },
  { id: "u-ann", name: "Ann Lee" },
  { id: "u-bob", name: "Bob Stone" },
  { id: "u-cy", name: "Cy Young" },
];
export const NAMES = {
  "u-me": "Me Myself",
  "u-ann": "Ann Lee",
  "u-bob": "Bob Stone",
  "u-cy": "Cy Young",
  "u-own": "Olga Owner",
};

export const home = { name: "Home", todos: [todo(1, "Water plants")] };
export const team = {
  name: "Team",
  todos: [todo(10, "Plan the offsite", { subtodos: [todo(11, "Book rooms")] }), todo(12, "Budget")],
  shared: { id: "s-team", owner: "u-me", members: ["u-me", "u-ann"] },
};
export const club = {
  name: "Club",
  todos: [todo(20, "Pick a book")],
  shared: { id: "s-club", owner: "u-own", members: ["u-own", "u-me", "u-bob"] },
};

export interface Setup {
  signedIn?: boolean;
  current?: number;
  workspaces?: unknown[];
  members?: { id: string; name: string }[];
  names?: Record<string, string>;
  outcomes?: Record<string, Outcome>;
}

export async function start(page: Page, setup: Setup = {}) {
  await startMain(page, {
    url: fixture("main-sharing", "label=main"),
    storage: {
      workspaces: setup.workspaces ?? [home, team, club],
      currentWorkspaceIndex: setup.current ?? 0,
    },
  });
  await waitShown(page);
  await page.evaluate(
    ({ signedIn, members, names, me, outcomes }) => {
      const sync = window.__sync;
      if (!sync) throw new Error("no stand-in");
      Object.assign(sync.outcomes, outcomes);
      sync.publish({ members, names, ...(signedIn ? { account: me, status: "online" as const } : {}) });
    },
    {
      signedIn: setup.signedIn ?? true,
      members: setup.members ?? PEOPLE,
      names: setup.names ?? NAMES,
      me: ME,
      outcomes: setup.outcomes ?? {},
    },
  );
}

export const calls = (page: Page) => page.evaluate(() => window.__sync?.calls);
export const publish = (page: Page, change: Record<string, unknown>) =>
  page.evaluate((change) => window.__sync?.publish(change), change);
export const dialog = (page: Page) => page.getByRole("dialog");
export const tab = (page: Page, index: number) => page.locator(`.tab[data-ws-index="${index}"]`);
export const menus = (page: Page) =>
  page.evaluate(() =>
    window.__tasklarkFake?.menus.map((menu) => menu.map((item) => ("text" in item ? item.text : "—"))),
  );

/** Chooses an entry of a tab's workspace menu. */
export async function fromMenu(page: Page, index: number, entry: string) {
  await page.evaluate((entry) => window.__tasklarkFake?.chooseMenu([entry]), entry);
  await tab(page, index).click({ button: "right" });
}

/** The names in the people list, or its one line when it is empty. */
export const peopleNames = (page: Page) =>
  dialog(page).locator(".share-people :is(.share-name, .share-empty)");
export const setOutcome = (page: Page, method: string, outcome: Outcome) =>
  page.evaluate(({ method, outcome }) => window.__sync?.setOutcome(method, outcome), { method, outcome });
/** The initials of the presence avatars drawn in the card of that to-do itself, not in its subtodos. */
export const avatarsAt = (page: Page, id: number) =>
  page.evaluate(
    (id) =>
      [...document.querySelectorAll(".todo-presence .presence-avatar")]
        .filter((avatar) => avatar.closest(".todo-item")?.getAttribute("data-id") === String(id))
        .map((avatar) => avatar.textContent),
    id,
  );
