// The convergence run's real-sized events: big pastes into the shared workspace, whose lines nothing
// else in the run touches, so every one of them must be on the server at the end (else an edit was
// lost); and slow links, each member's requests held up for a few rounds as over a congested line.

import type { Todo } from "../../../store/types";
import type { Fetch } from "../../SyncClient";

const MARK = "paste ";
/** The ids of marked lines start here, apart from the ids of the run's start and of new to-dos (made from the clock). */
const MARKED_IDS_FROM = 1_000_000_000;

/** Whether an id is one of a marked line's (an operation names no text). */
export const isMarkedId = (id: number): boolean => id >= MARKED_IDS_FROM && id < 2 * MARKED_IDS_FROM;

/** Whether a to-do is one of a big paste's lines (random edits leave those alone). */
export const isPasted = (todo: Todo): boolean => todo.text.startsWith(MARK);

/** A few marked lines, which random edits leave alone as they do a big paste's. */
export function markedLines(serial: number, count: number): Todo[] {
  return Array.from({ length: count }, (_, n) => ({
    id: MARKED_IDS_FROM + serial * 10_000 + n,
    text: `${MARK}${serial}:${n} kept`,
    done: false,
    subtodos: [],
  }));
}

/** The lines of one big paste: 100 to 1,500, some long enough that the queue needs several batches. */
export function pasteLines(random: () => number, serial: number): Todo[] {
  const count = 100 + Math.floor(random() * 1400);
  const width = random() < 0.5 ? 20 : 240;
  return Array.from({ length: count }, (_, n) => ({
    id: MARKED_IDS_FROM + serial * 10_000 + n,
    text: `${MARK}${serial}:${n}`.padEnd(width, "."),
    done: false,
    subtodos: [],
  }));
}

/** Every pasted line of the run, by text. */
export class PastedLines {
  private readonly texts = new Set<string>();

  add(todos: readonly Todo[]): void {
    for (const todo of todos) this.texts.add(todo.text);
  }

  /** How many pasted lines `todos` (the server's copy, root list) lacks. */
  missingFrom(todos: readonly Todo[]): number {
    const there = new Set(todos.map((todo) => todo.text));
    let missing = 0;
    for (const text of this.texts) if (!there.has(text)) missing += 1;
    return missing;
  }

  get size(): number {
    return this.texts.size;
  }
}

/** A member's link: while `rounds` last, every request waits `delayMs` before it goes and after it answers. */
export interface Link {
  delayMs: number;
  rounds: number;
}

const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

export function slowLinkFetch(link: Link): Fetch {
  return async (url, init) => {
    const delay = link.rounds > 0 ? link.delayMs : 0;
    if (delay > 0) await pause(delay);
    const response = await globalThis.fetch(url, init);
    if (delay > 0) await pause(delay);
    return response;
  };
}
