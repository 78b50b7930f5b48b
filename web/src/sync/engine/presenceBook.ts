// Who is in which shared workspace, as the hub last told it: one part per workspace, each with the
// `seq` of the snapshot it came from, so that an older snapshot never replaces a newer one.

import { field, isRecord, isTodoId } from "../../store/fieldRules";
import type { PresenceEntry, PresenceMap, PresenceMark, PresenceSnapshot } from "./engineTypes";

interface Part {
  readonly seq: number;
  readonly people: readonly PresenceEntry[];
}

/** The hub's snapshot checked entry by entry; null when it is not one at all. */
export function readPresenceSnapshot(value: unknown): PresenceSnapshot | null {
  if (!isRecord(value)) return null;
  const seq = field(value, "seq");
  const people = field(value, "people");
  if (typeof seq !== "number" || !Number.isFinite(seq) || !Array.isArray(people)) return null;
  const entries: PresenceEntry[] = [];
  for (const item of people) {
    if (!isRecord(item)) continue;
    const user = field(item, "user");
    const workspace = field(item, "workspace");
    const todo = field(item, "todo") ?? null;
    if (typeof user !== "string" || typeof workspace !== "string") continue;
    if (todo !== null && !isTodoId(todo)) continue;
    entries.push({ user, workspace, todo });
  }
  return { seq, people: entries };
}

export class PresenceBook {
  private readonly parts = new Map<string, Part>();

  /** Takes the snapshot for the given ids and for every workspace it names; an equal `seq` replaces. */
  apply(snapshot: PresenceSnapshot, ids: Iterable<string>): void {
    const touched = new Set(ids);
    for (const entry of snapshot.people) touched.add(entry.workspace);
    for (const id of touched) {
      if ((this.parts.get(id)?.seq ?? 0) > snapshot.seq) continue;
      this.parts.set(id, { seq: snapshot.seq, people: snapshot.people.filter((e) => e.workspace === id) });
    }
  }

  forget(id: string): void {
    this.parts.delete(id);
  }

  clear(): void {
    this.parts.clear();
  }

  /** Everyone but `me`, by workspace; workspaces with nobody else are left out. */
  publish(me: string | null): PresenceMap {
    const out: [string, PresenceMark[]][] = [];
    for (const [id, part] of this.parts) {
      const marks = part.people.filter((e) => e.user !== me).map((e) => ({ user: e.user, todo: e.todo }));
      if (marks.length > 0) out.push([id, marks]);
    }
    return Object.fromEntries(out);
  }
}
