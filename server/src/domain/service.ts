// The shared workspaces: who may do what, the changes, their versions. Every accepted change takes the
// next version from one counter for the whole server, kept in storage, so a workspace's version only
// ever grows, across restarts and deletes.

import type { Caller } from "../auth/tokens.ts";
import { EncodedText } from "../http/encoding.ts";
import { GroupCommit } from "../storage/groupCommit.ts";
import type { Storage, StorageChange, WorkspaceRecord } from "../storage/storage.ts";
import type { CreateBody } from "./bodies.ts";
import { Directory } from "./directory.ts";
import { CAP_REFUSALS, TREE_CAPS, storedTree, treeStart, treeText } from "./limits.ts";
import { memberRefusal } from "./memberCaps.ts";
import { LIMIT_STATUS, applyOpsWithin } from "./ops.ts";
import type { Op, ServerState, WorkspaceSnapshot } from "./ops.ts";
import { ok, refuse } from "./outcome.ts";
import type { Outcome, Refusal } from "./outcome.ts";

// The records answered are the page's own.
export type { ServerState, WorkspaceSnapshot };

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

export function snapshotOf(record: WorkspaceRecord): WorkspaceSnapshot {
  return {
    id: record.id,
    name: record.name,
    ...(record.color === null ? {} : { color: record.color }),
    owner: record.owner,
    members: record.members,
    version: record.version,
    todos: record.todos,
  };
}

/** A snapshot as the JSON text of its answer, made once; the to-dos' part is the text that was stored. */
export type SnapshotText = EncodedText;

export function snapshotText(
  record: WorkspaceRecord,
  todosJson: string = treeText(record.todos),
): SnapshotText {
  const { todos: _todos, ...head } = snapshotOf(record);
  return new EncodedText(`${JSON.stringify(head).slice(0, -1)},"todos":${todosJson}}`);
}

const GONE = "This workspace doesn't exist or isn't shared with you.";
const OWNER_ONLY = "Only the owner of this workspace can do that.";

export class SyncService {
  private readonly commits: GroupCommit;
  private version: number;
  private readonly directory: Directory;
  private listener: ChangeListener | undefined;
  /** Each version's answer, made once: after a change every member pulls the same record. */
  private readonly answers = new WeakMap<WorkspaceRecord, SnapshotText>();

  constructor(private readonly storage: Storage) {
    this.commits = new GroupCommit(storage);
    this.version = storage.lastVersion();
    this.directory = new Directory(storage.accounts());
  }

  listen(listener: ChangeListener): void {
    this.listener = listener;
  }

  /** Notes the caller in the directory (written only when new or renamed). */
  seen(caller: Caller): void {
    const known = this.directory.get(caller.id);
    if (known?.name === caller.name) return;
    const account = { id: caller.id, name: caller.name };
    this.directory.set(account);
    // Losing a directory entry to a failed commit is harmless: the next request writes it again.
    this.commits.stage([{ type: "account", account }]).catch(() => this.directory.delete(caller.id));
  }

  /** The caller's `ServerState` as JSON text, with its ETag. */
  state(caller: Caller): { text: string; etag: string } {
    return this.directory.answer(caller.id, this.storage.workspacesOf(caller.id));
  }

  /** Member ids of a committed workspace (empty when there is none). */
  members(id: string): readonly string[] {
    return this.commits.committed(id)?.members ?? [];
  }

  workspace(caller: Caller, id: string): Outcome<SnapshotText> {
    const record = this.commits.committed(id);
    if (record === undefined || !record.members.includes(caller.id)) return refuse(404, GONE);
    return ok(this.answerOf(record));
  }

  create(caller: Caller, body: CreateBody): Promise<Outcome<SnapshotText>> {
    // Only a member learns that the id is taken; to anyone else, and for a deleted workspace's id, which
    // is never used again, it is one more workspace they are not in.
    if (this.commits.workspace(body.id)?.members.includes(caller.id) === true)
      return Promise.resolve(refuse(409, "A workspace with this id exists already."));
    if (this.commits.used(body.id)) return Promise.resolve(refuse(404, GONE));
    const stored = storedTree(body.todos);
    if ("tooLarge" in stored) return Promise.resolve(refuse(413, stored.tooLarge));
    const todosJson = stored.json;
    const overCap = this.sharedCapRefusal(caller.id, body.members, todosJson.length);
    if (overCap !== undefined) return Promise.resolve(overCap);
    const record: WorkspaceRecord = {
      id: body.id,
      name: body.name,
      color: body.color,
      owner: caller.id,
      members: [caller.id, ...body.members.filter((id) => id !== caller.id)],
      version: this.nextVersion(),
      todos: body.todos,
    };
    return this.commit(
      record,
      [{ type: "put", workspace: record, todosJson, membersChanged: true }],
      record.members,
    );
  }

  update(
    caller: Caller,
    id: string,
    change: { name: string; color: string | null },
  ): Promise<Outcome<SnapshotText>> {
    const current = this.ownerOf(caller, id);
    if (!current.ok) return Promise.resolve(current);
    const record = { ...current.value, ...change, version: this.nextVersion() };
    return this.commit(record, [this.put(record, false)], record.members);
  }

  setMembers(caller: Caller, id: string, members: readonly string[]): Promise<Outcome<SnapshotText>> {
    const current = this.ownerOf(caller, id);
    if (!current.ok) return Promise.resolve(current);
    const next = [current.value.owner, ...members.filter((member) => member !== current.value.owner)];
    const added = next.filter((member) => !current.value.members.includes(member));
    const chars = treeText(current.value.todos).length;
    const overCap = this.sharedCapRefusal(current.value.owner, added, chars);
    if (overCap !== undefined) return Promise.resolve(overCap);
    const record = { ...current.value, members: next, version: this.nextVersion() };
    const told = [...new Set([...current.value.members, ...next])];
    return this.commit(record, [this.put(record, true)], told);
  }

  async remove(caller: Caller, id: string): Promise<Outcome<undefined>> {
    const current = this.ownerOf(caller, id);
    if (!current.ok) return current;
    const version = this.nextVersion();
    await this.commits.stage([{ type: "delete", id, version }]);
    this.listener?.membersChanged(id, null);
    this.listener?.changed(id, version, current.value.members);
    return ok(undefined);
  }

  async leave(caller: Caller, id: string): Promise<Outcome<undefined>> {
    const current = this.memberOf(caller, id);
    if (!current.ok) return current;
    if (current.value.owner === caller.id) {
      return refuse(403, "The owner can't leave a workspace; delete it or stop sharing it instead.");
    }
    const members = current.value.members.filter((member) => member !== caller.id);
    const record = { ...current.value, members, version: this.nextVersion() };
    const result = await this.commit(record, [this.put(record, true)], current.value.members);
    return result.ok ? ok(undefined) : result;
  }

  ops(caller: Caller, id: string, ops: readonly Op[]): Promise<Outcome<SnapshotText>> {
    const current = this.memberOf(caller, id);
    if (!current.ok) return Promise.resolve(current);
    if (ops.length === 0) return Promise.resolve(ok(this.answerOf(current.value)));
    const applied = applyOpsWithin(current.value.todos, ops, TREE_CAPS, treeStart(current.value.todos));
    if ("refused" in applied) return Promise.resolve(refuse(413, CAP_REFUSALS[applied.refused.cap]));
    const todos = applied.todos;
    const stored = storedTree(todos);
    if ("tooLarge" in stored) return Promise.resolve(refuse(413, stored.tooLarge));
    const todosJson = stored.json;
    const record = { ...current.value, todos, version: this.nextVersion() };
    return this.commit(
      record,
      [{ type: "put", workspace: record, todosJson, membersChanged: false }],
      record.members,
    );
  }

  /** Resolves when every accepted change is on disk (at shutdown). */
  drain(): Promise<void> {
    return this.commits.drain();
  }

  /** A put of a record whose to-dos did not change since they were measured. */
  private put(record: WorkspaceRecord, membersChanged: boolean): StorageChange {
    return { type: "put", workspace: record, todosJson: treeText(record.todos), membersChanged };
  }

  /** The refusal when giving one of `added` a workspace of `chars` would pass what others may share with them. */
  private sharedCapRefusal(owner: string, added: readonly string[], chars: number): Refusal | undefined {
    for (const member of new Set(added)) {
      if (member === owner) continue;
      let count = 0;
      let held = 0;
      for (const { id } of this.storage.workspacesOf(member)) {
        const record = this.commits.workspace(id);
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

  private nextVersion(): number {
    this.version += 1;
    return this.version;
  }

  private memberOf(caller: Caller, id: string): Outcome<WorkspaceRecord> {
    const record = this.commits.workspace(id);
    if (record === undefined || !record.members.includes(caller.id)) return refuse(404, GONE);
    return ok(record);
  }

  private ownerOf(caller: Caller, id: string): Outcome<WorkspaceRecord> {
    const record = this.memberOf(caller, id);
    if (record.ok && record.value.owner !== caller.id) return refuse(403, OWNER_ONLY);
    return record;
  }

  private async commit(
    record: WorkspaceRecord,
    changes: readonly StorageChange[],
    told: readonly string[],
  ): Promise<Outcome<SnapshotText>> {
    await this.commits.stage(changes);
    const membersChanged = changes.some((change) => change.type === "put" && change.membersChanged);
    if (membersChanged) this.listener?.membersChanged(record.id, record.members);
    this.listener?.changed(record.id, record.version, told);
    const stored = changes.find((change) => change.type === "put");
    return ok(this.answerOf(record, stored?.todosJson));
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
