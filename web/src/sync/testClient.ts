// The client tests' setup: a SyncClient over the fake shell, a fetch that records what it is sent, and
// the workspace snapshot the server answers with.

import { createFakeShell, type FakeAuth } from "../shell/fake";
import { todo } from "../store/testSupport";
import { SyncClient, type Fetch } from "./SyncClient";

export const BASE = "https://sync.test:9443";
export const ID = "0b7d4c1e-6f0a-4c3e-9a57-2f1d8e6b9c10";
const ACCOUNT = { id: "u-1", name: "Una", username: "una@example.com" };

export const snapshot = (extra: object = {}) => ({
  id: ID,
  name: "Team",
  owner: "u-1",
  members: ["u-1", "u-2"],
  version: 3,
  todos: [todo(1)],
  ...extra,
});

interface Sent {
  readonly url: string;
  readonly method: string | undefined;
  readonly headers: Record<string, string>;
  readonly body: unknown;
}

/** A client over the fake shell's host commands and a fetch that answers with `answer`. */
export function setup(answer: (url: string) => Response | Promise<Response>, auth: Partial<FakeAuth> = {}) {
  const { transport, fake } = createFakeShell({
    label: "main",
    auth: { account: ACCOUNT, token: "tok-1", ...auth },
  });
  const sent: Sent[] = [];
  const fetch: Fetch = async (url, init) => {
    sent.push({
      url,
      method: init.method,
      headers: { ...(init.headers as Record<string, string>) },
      body: typeof init.body === "string" ? JSON.parse(init.body) : init.body,
    });
    return answer(url);
  };
  const client = new SyncClient({
    base: `${BASE}/`,
    fetch,
    invoke: (name, args = {}) => transport.call("command", { name, args }),
  });
  return { client, sent, fake };
}

export const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { "Content-Type": "application/json" } });
