// axe-core in the page, over the main window's states and every window: no serious or critical
// finding. (Its contrast rule sees little of the main window; contrast.spec.ts measures every text.)
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { expect, test, type Page } from "@playwright/test";
import { fixture } from "./fixtures";
import { startMain, todo, waitShown } from "./main-helpers";

// Evaluated rather than added as a script tag, which the page's content policy refuses.
const AXE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

declare global {
  interface Window {
    axe?: {
      run(context: Document): Promise<{
        violations: { id: string; impact?: string | null; nodes: { target: string[] }[] }[];
      }>;
    };
  }
}

/** "rule element" for every serious or critical finding on the page as it stands. */
async function findings(page: Page): Promise<string[]> {
  if (!(await page.evaluate(() => window.axe !== undefined))) await page.evaluate(AXE);
  return page.evaluate(async () => {
    const axe = window.axe;
    if (!axe) throw new Error("axe-core did not load");
    const result = await axe.run(document);
    return result.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .flatMap((v) => v.nodes.map((node) => `${v.id} ${node.target.join(" ")}`))
      .sort();
  });
}

const ME = { id: "u-me", name: "Me Myself", username: "me@example.com" };
const WORKSPACES = [
  {
    name: "Home",
    color: "#f87171",
    todos: [
      todo(1, "Water plants", { tags: ["garden"], priority: 2, recur: "weekly" }),
      todo(2, "Call mum", { subtodos: [todo(3, "about Sunday"), todo(4, "flowers", { done: true })] }),
      todo(5, "Paid rent", { done: true }),
    ],
  },
  {
    name: "Team",
    todos: [todo(10, "Budget", { assignee: "u-ann" }), todo(11, "Offsite", { assignee: "u-me" })],
    shared: { id: "s-team", owner: "u-me", members: ["u-me", "u-ann"] },
  },
  { name: "Empty", pinned: false, todos: [] },
];

async function startSignedIn(page: Page, current = 0) {
  await startMain(page, {
    url: fixture("main-sharing", "label=main"),
    storage: { workspaces: WORKSPACES, currentWorkspaceIndex: current },
    reducedMotion: true,
  });
  await waitShown(page);
  await page.evaluate(
    (me) =>
      window.__sync?.publish({
        account: me,
        status: "online",
        members: [
          { id: "u-me", name: "Me Myself" },
          { id: "u-ann", name: "Ann Lee" },
        ],
        names: { "u-me": "Me Myself", "u-ann": "Ann Lee" },
        presence: { "s-team": [{ user: "u-ann", todo: 10 }] },
      }),
    ME,
  );
}

const tab = (page: Page, index: number) => page.locator(`.tab[data-ws-index="${index}"]`);

test.describe("the main window", () => {
  const states: [string, (page: Page) => Promise<void>][] = [
    ["a list with chips, subtodos and a completed group", async () => {}],
    ["a shared list with presence and assignees", (page) => tab(page, 1).click()],
    ["edit mode", (page) => page.keyboard.press("Control+e")],
    [
      "the search",
      async (page) => {
        await page.keyboard.press("Control+f");
        await page.keyboard.type("#garden");
      },
    ],
    ["the options menu", (page) => page.locator("#ellipsis-menu-btn").click()],
    ["the workspaces popover", (page) => page.getByTitle("More workspaces", { exact: true }).click()],
    [
      "an empty workspace",
      async (page) => {
        await page.getByTitle("More workspaces", { exact: true }).click();
        await page.locator('.workspace-pill[data-ws-index="2"]').click();
      },
    ],
    ["the folded tab row", (page) => page.getByTitle("Collapse workspaces").click()],
    [
      "the edit prompt",
      async (page) => {
        await tab(page, 0).dblclick();
        await expect(page.getByPlaceholder("Name")).toBeFocused();
      },
    ],
    [
      "the share dialog",
      async (page) => {
        await page.evaluate(() => window.__tasklarkFake?.chooseMenu(["Sharing…"]));
        await tab(page, 1).click({ button: "right" });
        await expect(page.getByRole("dialog")).toBeVisible();
      },
    ],
    [
      "the changelog",
      async (page) => {
        await page.evaluate(() => window.__tasklarkFake?.raise("tray-show-changelog"));
        await expect(page.getByRole("dialog", { name: "Changelog" })).toContainText("v0.83");
      },
    ],
  ];
  for (const [name, reach] of states) {
    test(name, async ({ page }) => {
      await startSignedIn(page);
      await reach(page);
      expect(await findings(page)).toEqual([]);
    });
  }
});

for (const label of ["quickadd", "shortcuts", "themes"] as const) {
  test(`the ${label} window`, async ({ page }) => {
    await startMain(page, {
      label,
      storage: { workspaces: WORKSPACES, currentWorkspaceIndex: 0 },
      reducedMotion: true,
    });
    await page.waitForLoadState("networkidle");
    await page.waitForTimeout(300);
    expect(await findings(page)).toEqual([]);
  });
}
