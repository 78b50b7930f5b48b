// What others share with one person, at real sizes, in whole main windows against the real sync server:
// four workspaces of nearly a megabyte each fit beside the person's own list in local storage, and her
// own to-do typed after they came survives a restart; a share past what one person may be given is
// refused in the share dialog in the server's words.
import { request as httpsRequest } from "node:https";
import { readFileSync } from "node:fs";
import { expect, test, type Page } from "@playwright/test";
import { waitShown, todo } from "./main-helpers";
import { MAIN_SYNC_ORIGIN, dialog, fromMenu, openWindow, person, textsIn } from "./mainSync";
import { serverAndBrowser } from "./serverAndBrowser";
import type { SyncServer } from "./syncServer";
import { WIRE_CAPS } from "../../src/sync/wireCaps";

test.setTimeout(120_000);

const live = serverAndBrowser(MAIN_SYNC_ORIGIN);

/** A REST call to the server from outside any window, as `who`. */
export function callServer(
  server: SyncServer,
  who: { id: string; name: string },
  method: string,
  path: string,
  body?: unknown,
): Promise<{ status: number; body: string }> {
  const text = body === undefined ? undefined : JSON.stringify(body);
  return new Promise((done, failed) => {
    const call = httpsRequest(
      `${server.url}/api${path}`,
      {
        method,
        ca: readFileSync(server.caFile),
        headers: {
          Authorization: `Bearer ${server.signer.token(who.id, who.name)}`,
          ...(text === undefined ? {} : { "Content-Type": "application/json" }),
        },
      },
      (answer) => {
        let received = "";
        answer.setEncoding("utf8");
        answer.on("data", (chunk: string) => (received += chunk));
        answer.on("end", () => done({ status: answer.statusCode ?? 0, body: received }));
      },
    );
    call.on("error", failed);
    call.end(text);
  });
}

/**
 * A workspace's to-dos of about `chars` characters of JSON, under the server's body cap; `first`: the
 * first id (ids are unique across all workspaces).
 */
const bulky = (tag: string, chars: number, first = 1) =>
  Array.from({ length: Math.floor(chars / 1060) }, (_, n) =>
    todo(first + n, `${tag} ${n} `.padEnd(1000, "lorem ipsum dolor sit amet ")),
  );

const uuid = (n: number, tag: string) =>
  `${n.toString(16).padStart(8, "0")}-0000-4000-8000-${Buffer.from(tag).toString("hex").slice(-12).padStart(12, "0")}`;

/** Characters the page keeps in local storage, keys included. */
const storedChars = (page: Page) =>
  page.evaluate(() => {
    let sum = 0;
    for (let i = 0; i < localStorage.length; i += 1) {
      const key = localStorage.key(i) ?? "";
      sum += key.length + (localStorage.getItem(key)?.length ?? 0);
    }
    return sum;
  });

test("four workspaces of nearly a megabyte shared with her leave room for her own to-do, after a restart too", async () => {
  const tag = test.info().testId;
  const ann = person("Ann Archer", tag);
  const bo = person("Bo Baker", tag);
  const boPage = await openWindow(live.browser, live.server, bo, [{ name: "Mine", todos: [todo(1, "Own")] }]);
  const names = ["North", "East", "South", "West"];
  for (const [n, name] of names.entries()) {
    const made = await callServer(live.server, ann, "POST", "/workspaces", {
      id: uuid(n + 1, tag),
      name,
      members: [bo.id],
      todos: bulky(name, 950_000, (n + 1) * 10_000),
    });
    expect(made.status, made.body).toBe(200);
  }
  await expect
    .poll(() => boPage.evaluate(() => window.__store?.getState().workspaces.length), { timeout: 60_000 })
    .toBe(5);
  await expect
    .poll(() => textsIn(boPage, "West").then((texts) => texts?.length), { timeout: 60_000 })
    .toBe(bulky("West", 950_000).length);

  await boPage.locator('.tab[data-ws-index="0"]').click();
  await boPage.getByRole("button", { name: /New todo/ }).click();
  await boPage.keyboard.type("Mine after the shares");
  await expect.poll(() => textsIn(boPage, "Mine")).toEqual(["Own", "Mine after the shares"]);
  await expect(boPage.getByRole("alertdialog")).toHaveCount(0);
  // Each shared workspace once: the four of them and her own list, with room to spare.
  expect(await storedChars(boPage)).toBeLessThan(4 * 1_000_000 + 200_000);

  await boPage.reload();
  await waitShown(boPage, 60_000);
  await expect
    .poll(() => textsIn(boPage, "Mine"), { timeout: 30_000 })
    .toEqual(["Own", "Mine after the shares"]);
  for (const name of names) expect((await textsIn(boPage, name))?.length).toBe(bulky(name, 950_000).length);
});

test("a share that would give someone more workspaces than one person may have is refused in the dialog, in words", async () => {
  const tag = test.info().testId;
  const ann = person("Ann Archer", tag);
  const bo = person("Bo Baker", tag);
  const cy = person("Cy Cole", tag);
  // Bo is known to the server, and Cy has shared as many workspaces with him as one person may have.
  expect((await callServer(live.server, bo, "GET", "/state")).status).toBe(200);
  for (let n = 0; n < WIRE_CAPS.sharedWithAccount; n += 1) {
    const made = await callServer(live.server, cy, "POST", "/workspaces", {
      id: uuid(n + 1, tag),
      name: `Cy's ${n}`,
      members: [bo.id],
      todos: [],
    });
    expect(made.status, made.body).toBe(200);
  }
  const annPage = await openWindow(live.browser, live.server, ann, [
    { name: "Plans", todos: [todo(1, "Plan")] },
  ]);
  await fromMenu(annPage, 0, "Share…");
  const box = dialog(annPage);
  await box.getByRole("checkbox", { name: bo.name }).check();
  await box.getByRole("button", { name: "Share" }).click();
  await expect(box).toContainText(
    `${bo.name} has ${WIRE_CAPS.sharedWithAccount} workspaces shared with them already, the most one person can have. Ask them to leave one first.`,
  );
  // Nothing changed: the dialog is open for another choice, the workspace is still hers alone.
  await expect(box.getByRole("button", { name: "Share" })).toBeEnabled();
  await box.screenshot({ path: test.info().outputPath("share-refused.png") });
  expect(await annPage.evaluate(() => window.__store?.getState().workspaces[0]?.shared)).toBeUndefined();
  expect(await textsIn(annPage, "Plans")).toEqual(["Plan"]);
});
