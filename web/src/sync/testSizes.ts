// To-do lists of a chosen size, for the tests of a shared workspace's caps and of slow links.

import { todo } from "../store/testSupport";
import type { Todo } from "../store/types";
import { WIRE_CAPS } from "./wireCaps";

/** To-dos (ids from `from` on) whose JSON text, as the server stores them, is exactly `chars` long. */
export function ofChars(chars: number, from = 1): Todo[] {
  const list: Todo[] = [];
  let total = JSON.stringify([]).length;
  for (let id = from; ; id += 1) {
    const whole = todo(id, { text: "x".repeat(WIRE_CAPS.textLength) });
    const length = JSON.stringify(whole).length + (list.length > 0 ? 1 : 0);
    if (total + length > chars) {
      list.push(todo(id, { text: "x".repeat(WIRE_CAPS.textLength - (total + length - chars)) }));
      return list;
    }
    list.push(whole);
    total += length;
  }
}

/** `count` root to-dos (ids from `from` on) of `length` characters each, twice as many UTF-8 bytes. */
export const linesOf = (count: number, length: number, from: number): Todo[] =>
  Array.from({ length: count }, (_, n) => todo(from + n, { text: `${n} `.padEnd(length, "·") }));
