import type { Priority, RecurValue } from "../store/types";
import { recurFromAlias } from "./recur";

const TAG = /^#(\p{L}[\p{L}\p{N}_-]*)$/u;
const PRIORITY = /^!{1,3}$/;
const RECUR = /^@([A-Za-z]+)$/;

export type SmartToken =
  | { readonly kind: "tag"; readonly name: string }
  | { readonly kind: "priority"; readonly priority: Priority }
  | { readonly kind: "recur"; readonly recur: RecurValue };

/** The token a whole word is, or null when it is ordinary text. */
export function readToken(word: string): SmartToken | null {
  const tag = TAG.exec(word);
  if (tag?.[1] !== undefined) return { kind: "tag", name: tag[1] };
  if (PRIORITY.test(word)) return { kind: "priority", priority: word.length as Priority };
  const recur = RECUR.exec(word);
  if (recur?.[1] !== undefined) {
    const value = recurFromAlias(recur[1]);
    if (value !== null) return { kind: "recur", recur: value };
  }
  return null;
}

export function isPriorityMarks(word: string): boolean {
  return PRIORITY.test(word);
}

/** Tags are one tag whatever their case. */
export function tagKey(name: string): string {
  return name.toLowerCase();
}
