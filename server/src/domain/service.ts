// The shared workspaces: who may do what, the changes, their versions. A change is built on the
// workspace as this instance last saw it; the storage writes it only if nobody changed the workspace
// meanwhile (another instance on the same database, say) and gives it the next version of one sequence
// for the whole database, so a workspace's version only ever grows, across restarts and deletes. A
// change the storage left out is built again on the workspace as it now stands.

import type { Caller } from "../auth/tokens.ts";
import { GroupCommit } from "../storage/groupCommit.ts";
import type { Staging } from "../storage/groupCommit.ts";
import type { Storage, WorkspaceDraft, WorkspaceRecord } from "../storage/storage.ts";
import type { CreateBody } from "./bodies.ts";
import { Directory } from "./directory.ts";
import { CAP_REFUSALS, TREE_CAPS, storedTree, treeStart, treeText } from "./limits.ts";
import { memberRefusal } from "./memberCaps.ts";
import { LIMIT_STATUS, applyOpsWithin } from "./ops.ts";
import type { Op, ServerState, WorkspaceSnapshot } from "./ops.ts";
import { ok, refuse } from "./outcome.ts";
import type { Outcome, Refusal } from "./outcome.ts";
import { snapshotText } from "./snapshots.ts";
import type { SnapshotText } from "./snapshots.ts";

// The records answered are the page's own.
export type { ServerState, WorkspaceSnapshot };
export { snapshotOf, snapshotText } from "./snapshots.ts";
export type { SnapshotText } from "./snapshots.ts";

/** What the hub hears after a change is on disk. */
export interface ChangeListener {
  /**
   * The workspace changed to `version`; `users` are everyone who should look again (members before and
   * after). A client that holds that version already need not look.
   */
  changed(id: string, version: number, users: readonly string[]): void;
  /** The members are now `members` (null: the workspace is gone). */
  membersChanged(id: string, members: readonly string[] | null): void;
}

/** A change planned on the workspace as it stands, and whom to tell once it is written. */
interface Plan {
  readonly change: Staging;
  readonly told: readonly string[];
}

const GONE = "This workspace doesn't exist or isn't shared with you.";
const OWNER_ONLY = "Only the owner of this workspace can do that.";

/** The draft of a changed workspace: the fields of `head` (never its version) with `change`. */
function draft(head: WorkspaceDraft, change: Partial<WorkspaceDraft>): WorkspaceDraft {
  const { id, name, color, owner, members, todos } = head;
  return { id, name, color, owner, members, todos, ...change };
}

export class SyncService {
  private readonly commits: GroupCommit;
  private readonly directory: Directory;
  private listener: ChangeListener | undefined;
  /** Each version's answer, made once: after a change every member pulls the same record. */
  private readonly answers = new WeakMap<WorkspaceRecord, SnapshotText>();

  private constructor(private readonly storage: Storage) {
    this.commits = new GroupCommit(storage);
    this.directory = new Directory(storage);
  }

  static async open(storage: Storage): Promise<SyncService> {
    const service = new SyncService(storage);
    await service.directory.refresh();
    return service;
  }

  listen(listener: ChangeListener): void {
    this.listener = listener;
  }

  /** Notes the caller in the directory (written only when new or renamed). */
  seen(caller: Caller): void {
    const known = this.directory.get(caller.id);
    if (known?.name === caller.name) return;
    const account = { id: caller.id, name: caller.name };
    // Losing a directory entry to a failed commit is harmless: the next request writes it again.
    this.directory.note(account, this.commits.stage([{ type: "account", account }]));
  }

  /** The caller's `ServerState` as JSON text, with its ETag. */
  state(caller: Caller): Promise<{ text: string; etag: string }> {
    return this.directory.answer(caller.id, () => this.storage.workspacesOf(caller.id));
  }

  /** Member ids of a committed workspace (empty when there is none). */
  async members(id: string): Promise<readonly string[]> {
    return (await this.commits.committed(id))?.members ?? [];
  }

  /** The ids of the workspaces the user belongs to. */
  async workspacesOf(user: string): Promise<readonly string[]> {
    return (await this.storage.workspacesOf(user)).map((entry) => entry.id);
  }

  async workspace(caller: Caller, id: string): Promise<Outcome<SnapshotText>> {
    const record = await this.commits.committed(id);
    if (record === undefined || !record.members.includes(caller.id)) return refuse(404, GONE);
    return ok(this.answerOf(record));
  }

  async create(caller: Caller, body: CreateBody): Promise<Outcome<SnapshotText>> {
    const stored = storedTree(body.todos);
    if ("tooLarge" in stored) return refuse(413, stored.tooLarge);
    const todosJson = stored.json;
    const workspace: WorkspaceDraft = {
      id: body.id,
      name: body.name,
      color: body.color,
      owner: caller.id,
      members: [caller.id, ...body.members.filter((id) => id !== caller.id)],
      todos: body.todos,
    };
    return this.answered(
      await this.change(body.id, async (head) => {
        // Only a member learns that the id is taken; to anyone else, and for a deleted workspace's id,
        // which is never used again, it is one more workspace they are not in.
        if (head?.members.includes(caller.id) === true)
          return refuse(409, "A workspace with this id exists already.");
        if (head !== undefined || (await this.commits.used(body.id))) return refuse(404, GONE);
        const overCap = await this.sharedCapRefusal(caller.id, body.members, todosJson.length);
        if (overCap !== undefined) return overCap;
        const change: Staging = { type: "put", workspace, todosJson, membersChanged: true, on: null };
        return ok({ change, told: workspace.members });
      }),
    );
  }

  async update(
    caller: Caller,
    id: string,
    fields: { name: string; color: string | null },
  ): Promise<Outcome<SnapshotText>> {
    return this.answered(
      await this.change(id, (head) => {
        const current = this.ownerOf(caller, head);
        if (!current.ok) return current;
        const workspace = draft(current.value, fields);
        return ok({ change: this.put(workspace, current.value, false), told: workspace.members });
      }),
    );
  }

  async setMembers(caller: Caller, id: string, members: readonly string[]): Promise<Outcome<SnapshotText>> {
    return this.answered(
      await this.change(id, async (head) => {
        const current = this.ownerOf(caller, head);
        if (!current.ok) return current;
        const { owner } = current.value;
        const next = [owner, ...members.filter((member) => member !== owner)];
        const added = next.filter((member) => !current.value.members.includes(member));
        const chars = treeText(current.value.todos).length;
        const overCap = await this.sharedCapRefusal(owner, added, chars);
        if (overCap !== undefined) return overCap;
        const workspace = draft(current.value, { members: next });
        const told = [...new Set([...current.value.members, ...next])];
        return ok({ change: this.put(workspace, current.value, true), told });
      }),
    );
  }

  async remove(caller: Caller, id: string): Promise<Outcome<undefined>> {
    const result = await this.change(id, (head) => {
      const current = this.ownerOf(caller, head);
      if (!current.ok) return current;
      return ok({ change: { type: "delete", id, on: current.value }, told: current.value.members });
    });
    return result.ok ? ok(undefined) : result;
  }

  async leave(caller: Caller, id: string): Promise<Outcome<undefined>> {
    const result = await this.change(id, (head) => {
      const current = this.memberOf(caller, head);
      if (!current.ok) return current;
      if (current.value.owner === caller.id) {
        return refuse(403, "The owner can't leave a workspace; delete it or stop sharing it instead.");
      }
      const members = current.value.members.filter((member) => member !== caller.id);
      const workspace = draft(current.value, { members });
      return ok({ change: this.put(workspace, current.value, true), told: current.value.members });
    });
    return result.ok ? ok(undefined) : result;
  }

  async ops(caller: Caller, id: string, ops: readonly Op[]): Promise<Outcome<SnapshotText>> {
    if (ops.length === 0) return this.workspace(caller, id);
    return this.answered(
      await this.change(id, (head) => {
        const current = this.memberOf(caller, head);
        if (!current.ok) return current;
        const { todos: before } = current.value;
        const applied = applyOpsWithin(before, ops, TREE_CAPS, treeStart(before));
        if ("refused" in applied) return refuse(413, CAP_REFUSALS[applied.refused.cap]);
        const stored = storedTree(applied.todos);
        if ("tooLarge" in stored) return refuse(413, stored.tooLarge);
        const workspace = draft(current.value, { todos: applied.todos });
        const change: Staging = {
          type: "put",
          workspace,
          todosJson: stored.json,
          membersChanged: false,
          on: current.value,
        };
        return ok({ change, told: workspace.members });
      }),
    );
  }

  /** Another instance wrote the workspace at `version`: what this one kept of it is older. */
  versionSeen(id: string, version: number): void {
    this.commits.outdated(id, version);
  }

  /** News of the other instances' writes may have been lost: nothing kept is trusted. */
  forgetKept(): void {
    this.commits.forgetAll();
  }

  /** Resolves when every accepted change is on disk (at shutdown). */
  drain(): Promise<void> {
    return this.commits.drain();
  }

  /**
   * Plans the change on the workspace as this instance knows it and commits it; where the storage
   * left it out (the workspace had changed), plans it again on the workspace as it now stands. Each
   * time round, another change of the workspace was written: the loop ends as soon as nobody else
   * writes it, or with a refusal once the change no longer applies.
   */
  private async change(
    id: string,
    plan: (head: WorkspaceDraft | undefined) => Outcome<Plan> | Promise<Outcome<Plan>>,
  ): Promise<Outcome<{ record: WorkspaceRecord | undefined; todosJson?: string }>> {
    for (;;) {
      const planned = await plan(await this.commits.head(id));
      if (!planned.ok) return planned;
      const { change, told } = planned.value;
      const [version] = await this.commits.stage([change]);
      if (version === null || version === undefined) {
        this.commits.forget(id);
        continue;
      }
      const record = change.type === "put" ? this.commits.written(change.workspace) : undefined;
      if (change.type === "delete") this.listener?.membersChanged(id, null);
      if (change.type === "put" && change.membersChanged)
        this.listener?.membersChanged(id, change.workspace.members);
      this.listener?.changed(id, version, told);
      return ok({ record, ...(change.type === "put" ? { todosJson: change.todosJson } : {}) });
    }
  }

  private answered(
    result: Outcome<{ record: WorkspaceRecord | undefined; todosJson?: string }>,
  ): Outcome<SnapshotText> {
    if (!result.ok) return result;
    const { record, todosJson } = result.value;
    if (record === undefined) throw new Error("a written workspace has no record");
    return ok(this.answerOf(record, todosJson));
  }

  /** A put of a workspace whose to-dos did not change since they were measured. */
  private put(workspace: WorkspaceDraft, on: WorkspaceDraft, membersChanged: boolean): Staging {
    return { type: "put", workspace, todosJson: treeText(workspace.todos), membersChanged, on };
  }

  /** The refusal when giving one of `added` a workspace of `chars` would pass what others may share with them. */
  private async sharedCapRefusal(
    owner: string,
    added: readonly string[],
    chars: number,
  ): Promise<Refusal | undefined> {
    for (const member of new Set(added)) {
      if (member === owner) continue;
      let count = 0;
      let held = 0;
      for (const { id } of await this.storage.workspacesOf(member)) {
        const record = await this.commits.head(id);
        if (record === undefined || record.owner === member || !record.members.includes(member)) continue;
        count += 1;
        held += treeText(record.todos).length;
      }
      const name = this.directory.get(member)?.name ?? "This person";
      const reason = memberRefusal(name, { count, chars: held }, chars);
      if (reason !== undefined) return refuse(LIMIT_STATUS, reason);
    }
    return undefined;
  }

  private memberOf(caller: Caller, record: WorkspaceDraft | undefined): Outcome<WorkspaceDraft> {
    if (record === undefined || !record.members.includes(caller.id)) return refuse(404, GONE);
    return ok(record);
  }

  private ownerOf(caller: Caller, record: WorkspaceDraft | undefined): Outcome<WorkspaceDraft> {
    const member = this.memberOf(caller, record);
    if (member.ok && member.value.owner !== caller.id) return refuse(403, OWNER_ONLY);
    return member;
  }

  /** Records are never changed in place, so a record's answer stays right for as long as it lives. */
  private answerOf(record: WorkspaceRecord, todosJson?: string): SnapshotText {
    let answer = this.answers.get(record);
    if (answer === undefined) {
      answer = snapshotText(record, todosJson);
      this.answers.set(record, answer);
    }
    return answer;
  }
}
