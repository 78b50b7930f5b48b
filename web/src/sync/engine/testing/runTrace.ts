// A convergence run's trace, kept when CONVERGENCE_TRACE is set: every request of each member's
// program (as whom, and how many of a batch's operations put or delete marked lines) and its answer,
// the sign-ins, restarts and absences, the pastes, and each change in how many marked lines a member's
// list holds. A loss hangs on the interleaving, which a replay of the seed alone seldom brings back;
// the benchmark writes the trace of every seed that lost or diverged.

import type { WorkspaceList } from "../../../store/types";
import type { Fetch } from "../../SyncClient";
import { isMarkedId, isPasted } from "./bigWork";

export const TRACING = process.env["CONVERGENCE_TRACE"] !== undefined;

/** How many marked lines the shared workspaces of a list hold. */
export function markedIn(list: WorkspaceList): number {
  let count = 0;
  for (const workspace of list) if (workspace.shared) count += workspace.todos.filter(isPasted).length;
  return count;
}

interface WireOp {
  readonly type: string;
  readonly id?: number;
}

function batchSummary(body: unknown): string {
  if (typeof body !== "string") return "";
  const ops = (JSON.parse(body) as { ops?: WireOp[] }).ops;
  if (ops === undefined) return "";
  const marked = (type: string) => ops.filter((op) => op.type === type && isMarkedId(op.id ?? 0));
  const deletes = marked("delete").map((op) => op.id);
  return ` ops ${ops.length}, marked puts ${marked("put").length}, marked deletes ${deletes.length} ${deletes.slice(0, 5).join(" ")}`;
}

export class RunTrace {
  readonly lines: string[] = [];
  private readonly started = Date.now();
  private requests = 0;

  note(text: string): void {
    if (TRACING) this.lines.push(`${Date.now() - this.started} ms ${text}`);
  }

  /** Notes how a list change moved the count of marked lines. */
  counting(who: string, what: string, list: () => WorkspaceList, change: () => void): void {
    if (!TRACING) return change();
    const before = markedIn(list());
    change();
    const after = markedIn(list());
    if (after !== before) this.note(`${who} ${what}: marked lines ${before} -> ${after}`);
  }

  /** `fetch`, each request and answer noted under `name`; `whose` names the token's account. */
  fetch(name: string, fetch: Fetch, whose: (token: string) => string): Fetch {
    if (!TRACING) return fetch;
    return async (url, init) => {
      const auth = (init.headers as Record<string, string> | undefined)?.["Authorization"] ?? "";
      const as = auth === "" ? "" : ` as ${whose(auth.replace(/^Bearer /, ""))}`;
      const request = (this.requests += 1);
      this.note(
        `${name} #${request} ${init.method} ${url.replace(/^.*\/api/, "")}${as}${batchSummary(init.body)}`,
      );
      try {
        const response = await fetch(url, init);
        const text = await response.clone().text();
        const version = /"version":\d+/.exec(text)?.[0];
        this.note(`${name} #${request} answered ${response.status} ${version ?? text.slice(0, 80)}`);
        return response;
      } catch (error) {
        this.note(`${name} #${request} failed: ${String(error)}`);
        throw error;
      }
    };
  }
}
