// An in-memory sync server behind the real SyncClient's fetch, for the engine's tables that need fake
// timers: the REST calls with the real `applyOps` and one version counter, the caller taken from the
// token, and one-shot scripted answers (a status, a network failure, a request held until released).

import type { Todo } from "../../../store/types";
import { applyOps, type Op } from "../../ops";
import type { Person } from "../../serverRecords";

export interface StoredWorkspace {
  id: string;
  name: string;
  color?: string;
  owner: string;
  members: string[];
  version: number;
  todos: readonly Todo[];
}

export interface Request {
  readonly method: string;
  readonly path: string;
  readonly body: unknown;
  readonly user: string;
}

/**
 * What a scripted request gets: an answer, a network failure, no answer until the client gives up, or
 * the server's own answer coming slowly (in ten pieces, one every `trickle` ms, as over a slow link).
 */
export type Scripted = { status: number; body?: unknown } | { trickle: number } | "network" | "hang";

interface Script {
  readonly method: string;
  readonly path: RegExp;
  readonly answer: Scripted | (() => Promise<Scripted | "pass">);
}

/** A request kept waiting: `release` lets the server answer it; `answer` gives it another reply. */
export interface Held {
  readonly request: Promise<Request>;
  release(): void;
  answer(reply: Scripted): void;
}

const json = (status: number, body: unknown): Response =>
  status === 204 ? new Response(null, { status }) : new Response(JSON.stringify(body), { status });

function slowly(text: string, everyMs: number, signal: AbortSignal | null | undefined): Response {
  const bytes = new TextEncoder().encode(text);
  const size = Math.ceil(bytes.length / 10);
  let at = 0;
  const body = new ReadableStream<Uint8Array>({
    pull: (controller) =>
      new Promise<void>((done, fail) => {
        signal?.addEventListener("abort", () => fail(new DOMException("aborted", "AbortError")));
        setTimeout(() => {
          controller.enqueue(bytes.slice(at, at + size));
          at += size;
          if (at >= bytes.length) controller.close();
          done();
        }, everyMs);
      }),
  });
  return new Response(body, { status: 200 });
}

export class FakeServer {
  readonly workspaces = new Map<string, StoredWorkspace>();
  readonly requests: Request[] = [];
  people: Person[] = [];
  /** Refuses a batch (400 with this text) as the real server does for what it cannot store. */
  refuseOps: ((ops: readonly Op[], id: string) => string | undefined) | undefined;
  private version = 100;
  private scripts: Script[] = [];

  /** Makes a workspace on the server as if its owner had shared it. */
  seed(workspace: Omit<StoredWorkspace, "version"> & { version?: number }): StoredWorkspace {
    const stored = { ...workspace, version: workspace.version ?? ++this.version };
    this.version = Math.max(this.version, stored.version);
    this.workspaces.set(stored.id, stored);
    return stored;
  }

  /** Another member's batch, applied as the server applies it. */
  applyFromOther(id: string, ops: readonly Op[]): StoredWorkspace {
    const workspace = this.must(id);
    workspace.todos = applyOps(workspace.todos, ops);
    workspace.version = ++this.version;
    return workspace;
  }

  /** The next matching request gets this answer. */
  next(method: string, path: RegExp, answer: Scripted): void {
    this.scripts.push({ method, path, answer });
  }

  /** The next matching request waits until released. */
  hold(method: string, path: RegExp): Held {
    let release: (reply: Scripted | "pass") => void = () => {};
    let seen: (request: Request) => void = () => {};
    const request = new Promise<Request>((done) => (seen = done));
    const gate = new Promise<Scripted | "pass">((done) => (release = done));
    this.scripts.push({
      method,
      path,
      answer: () => {
        const last = this.requests.at(-1);
        if (last) seen(last);
        return gate;
      },
    });
    return { request, release: () => release("pass"), answer: (reply) => release(reply) };
  }

  count(method: string, path: RegExp): number {
    return this.requests.filter((r) => r.method === method && path.test(r.path)).length;
  }

  readonly fetch = async (url: string, init: RequestInit): Promise<Response> => {
    const { pathname } = new URL(url);
    const method = init.method ?? "GET";
    const auth = (init.headers as Record<string, string> | undefined)?.["Authorization"] ?? "";
    const user = auth.replace(/^Bearer token:/, "");
    const body = typeof init.body === "string" ? (JSON.parse(init.body) as unknown) : undefined;
    const request: Request = { method, path: pathname.replace(/^\/api/, ""), body, user };
    this.requests.push(request);
    const at = this.scripts.findIndex((s) => s.method === method && s.path.test(request.path));
    if (at >= 0) {
      const [script] = this.scripts.splice(at, 1);
      const answer = typeof script?.answer === "function" ? await script.answer() : script?.answer;
      if (answer === "network") throw new TypeError("fetch failed");
      if (answer === "hang") {
        return new Promise((_, reject) =>
          init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))),
        );
      }
      if (answer !== undefined && answer !== "pass" && "trickle" in answer)
        return slowly(await this.handle(request).text(), answer.trickle, init.signal);
      if (answer !== undefined && answer !== "pass")
        return json(answer.status, answer.body ?? { error: "scripted" });
    }
    return this.handle(request);
  };

  private must(id: string): StoredWorkspace {
    const workspace = this.workspaces.get(id);
    if (!workspace) throw new Error(`no workspace ${id}`);
    return workspace;
  }

  private snapshot(workspace: StoredWorkspace): unknown {
    return { ...workspace };
  }

  private handle({ method, path, body, user }: Request): Response {
    const input = (body ?? {}) as Record<string, unknown>;
    if (method === "GET" && path === "/config") {
      return json(200, { tenantId: "tenant-1", clientId: "client-1", scope: "api://tasklark-sync/Sync" });
    }
    if (method === "GET" && path === "/state") {
      const mine = [...this.workspaces.values()].filter((w) => w.members.includes(user));
      return json(200, {
        members: this.people.filter((p) => p.id !== user),
        people: this.people,
        workspaces: mine.map((w) => ({ id: w.id, version: w.version })),
      });
    }
    if (method === "POST" && path === "/workspaces") {
      const created = this.seed({
        id: input["id"] as string,
        name: input["name"] as string,
        ...(typeof input["color"] === "string" ? { color: input["color"] } : {}),
        owner: user,
        members: [user, ...(input["members"] as string[])],
        todos: input["todos"] as Todo[],
      });
      return json(200, this.snapshot(created));
    }
    const match = /^\/workspaces\/([^/]+)(\/members|\/leave|\/ops)?$/.exec(path);
    const workspace = match ? this.workspaces.get(decodeURIComponent(match[1] ?? "")) : undefined;
    if (!match || !workspace || !workspace.members.includes(user)) return json(404, { error: "not found" });
    const tail = match[2];
    if (tail === "/ops" && method === "POST") {
      const refusal = this.refuseOps?.(input["ops"] as Op[], workspace.id);
      if (refusal !== undefined) return json(400, { error: refusal });
      workspace.todos = applyOps(workspace.todos, input["ops"] as Op[]);
      workspace.version = ++this.version;
      return json(200, this.snapshot(workspace));
    }
    if (tail === "/leave" && method === "POST") {
      workspace.members = workspace.members.filter((m) => m !== user);
      workspace.version = ++this.version;
      return json(204, undefined);
    }
    if (tail === "/members" && method === "PUT") {
      workspace.members = [workspace.owner, ...(input["members"] as string[])];
      workspace.version = ++this.version;
      return json(200, this.snapshot(workspace));
    }
    if (tail === undefined && method === "GET") return json(200, this.snapshot(workspace));
    if (tail === undefined && method === "PUT") {
      workspace.name = input["name"] as string;
      if (typeof input["color"] === "string") workspace.color = input["color"];
      else delete workspace.color;
      workspace.version = ++this.version;
      return json(200, this.snapshot(workspace));
    }
    if (tail === undefined && method === "DELETE") {
      this.workspaces.delete(workspace.id);
      return json(204, undefined);
    }
    return json(405, { error: "no such call" });
  }
}
