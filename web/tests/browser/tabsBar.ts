// The workspace tab bar's fixture (tabs-bar): its tabs, pills and highlight, and the store's names and
// current workspace, as the tab bar's tests look them up.
import { expect } from "@playwright/test";
import type { Locator, Page } from "@playwright/test";

export const tab = (page: Page, index: number) => page.locator(`.tab[data-ws-index="${index}"]`);
export const pill = (page: Page, index: number) => page.locator(`.workspace-pill[data-ws-index="${index}"]`);
export const moreButton = (page: Page) => page.getByTitle("More workspaces", { exact: true });
export const indicator = (page: Page) => page.locator(".tab-indicator");
export const names = (page: Page) =>
  page.evaluate(() => window.__store?.getState().workspaces.map((ws) => ws.name));
export const current = (page: Page) =>
  page.evaluate(() => {
    const state = window.__store?.getState();
    return state?.isShowingAllTodos ? "all" : state?.workspaces[state.currentWorkspaceIndex]?.name;
  });

export async function centre(locator: Locator) {
  const box = await locator.boundingBox();
  if (!box) throw new Error("not drawn");
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, box };
}

/** The indicator's place once its slide has settled, and the place of the tab it should be under. */
export async function indicatorAndTab(page: Page, index: number) {
  await expect
    .poll(() =>
      page.evaluate((i) => {
        const ind = document.querySelector<HTMLElement>(".tab-indicator");
        const el = document.querySelector<HTMLElement>(`.tab[data-ws-index="${i}"]`);
        if (!ind || !el) return "missing";
        const a = ind.getBoundingClientRect();
        const b = el.getBoundingClientRect();
        return Math.abs(a.left - b.left) < 0.5 && Math.abs(a.width - b.width) < 0.5 ? "under" : "apart";
      }, index),
    )
    .toBe("under");
}
