// What others may make one account a member of, one step past each cap of the page's table, against the
// real server: the share or the change of members is refused in words that name the person, nothing of
// it is stored, and the person keeps every workspace they had.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { WIRE_CAPS } from "../../web/src/sync/wireCaps.ts";
import { call, newId } from "./support/client.ts";
import { startServer } from "./support/server.ts";
import type { TestServer } from "./support/server.ts";

let server: TestServer;

beforeAll(async () => {
  server = await startServer();
});

afterAll(() => server.dispose());

const token = (oid: string) =>
  server.signer.token(oid, { name: `${oid[0]?.toUpperCase()}${oid.slice(1)} Tester` });

/** Root to-dos whose JSON text is exactly `chars` long (at least 2, the empty list). */
function todosOf(chars: number, first: number): unknown[] {
  const todos: { id: number; text: string; done: boolean; subtodos: never[] }[] = [];
  const length = () => JSON.stringify(todos).length;
  for (let id = first; length() < chars; id += 1) {
    todos.push({ id, text: "", done: false, subtodos: [] });
    const missing = chars - length();
    const last = todos.at(-1) as { text: string };
    last.text = "x".repeat(Math.max(0, Math.min(WIRE_CAPS.textLength, missing)));
    if (length() > chars) {
      // One to-do more would pass it: the text takes what is left, or the to-do goes.
      last.text = last.text.slice(0, last.text.length - (length() - chars));
      if (length() !== chars) todos.pop();
    }
  }
  return todos;
}

async function share(owner: string, members: string[], chars: number, first: number) {
  return call(server.url, "POST", "/workspaces", {
    token: await token(owner),
    body: { id: newId(), name: `From ${owner}`, members, todos: todosOf(chars, first) },
  });
}

const sharedWith = async (oid: string) => {
  const state = await call(server.url, "GET", "/state", { token: await token(oid) });
  return (state.body as { workspaces: { id: string }[] }).workspaces.length;
};

describe("workspaces others share with one account", () => {
  it("are refused one past the count, naming the person; their own do not count", async () => {
    // The person is known to the server, and owns workspaces of their own.
    for (let n = 0; n < 3; n += 1) expect((await share("bo", [], 2, 0)).status).toBe(200);
    for (let n = 0; n < WIRE_CAPS.sharedWithAccount; n += 1)
      expect((await share(n % 2 === 0 ? "ann" : "cy", ["bo"], 2, 0)).status).toBe(200);
    const refused = await share("ann", ["bo", "cy"], 2, 0);
    expect(refused.status).toBe(422);
    expect(refused.body).toEqual({
      error: `Bo Tester has ${WIRE_CAPS.sharedWithAccount} workspaces shared with them already, the most one person can have. Ask them to leave one first.`,
    });
    expect(await sharedWith("bo")).toBe(WIRE_CAPS.sharedWithAccount + 3);

    // Adding them to a workspace that exists is refused the same way; the others still come in.
    const made = await share("ann", ["cy"], 2, 0);
    const id = (made.body as { id: string }).id;
    const put = await call(server.url, "PUT", `/workspaces/${id}/members`, {
      token: await token("ann"),
      body: { members: ["cy", "bo"] },
    });
    expect(put.status).toBe(422);
    expect(await sharedWith("bo")).toBe(WIRE_CAPS.sharedWithAccount + 3);
    const kept = await call(server.url, "GET", `/workspaces/${id}`, { token: await token("ann") });
    expect((kept.body as { members: string[] }).members).toEqual(["ann", "cy"]);

    // Once they leave one, there is room for one more.
    const { workspaces } = (await call(server.url, "GET", "/state", { token: await token("bo") })).body as {
      workspaces: { id: string }[];
    };
    const theirs = await Promise.all(
      workspaces.map(async ({ id: each }) => {
        const got = await call(server.url, "GET", `/workspaces/${each}`, { token: await token("bo") });
        return { id: each, owner: (got.body as { owner: string }).owner };
      }),
    );
    const left = theirs.find((w) => w.owner !== "bo")?.id as string;
    expect(
      (await call(server.url, "POST", `/workspaces/${left}/leave`, { token: await token("bo") })).status,
    ).toBe(204);
    expect((await share("ann", ["bo"], 2, 0)).status).toBe(200);
  });

  it("are refused one past their size together, saying how much", async () => {
    const cap = WIRE_CAPS.sharedWithAccountChars;
    // Known to the server: it names them.
    expect(await sharedWith("di")).toBe(0);
    // Up to two characters short of the cap, in workspaces under the body cap.
    const piece = 1_000_000;
    let held = 0;
    let first = 1;
    while (held < cap - 2) {
      const chars = Math.min(piece, cap - 2 - held);
      expect((await share("ann", ["di"], chars, first)).status).toBe(200);
      held += chars;
      first += 1000;
    }
    // An empty workspace ("[]", two characters) brings it to the cap; one more passes it.
    expect((await share("ann", ["di"], 2, 0)).status).toBe(200);
    const refused = await share("ann", ["di"], 2, 0);
    expect(refused.status).toBe(422);
    const figure = (n: number) => n.toLocaleString("en-US");
    expect(refused.body).toEqual({
      error: `This would give Di Tester ${figure(cap + 2)} characters of shared todos, and one person can have at most ${figure(cap)}. Make the workspace smaller or ask them to leave one.`,
    });
  });
});
