export interface Clock {
  /** Milliseconds since the Unix epoch. */
  now(): number;
  /** A number in [0, 1). */
  random(): number;
}

export const systemClock: Clock = { now: () => Date.now(), random: () => Math.random() };

// Two to-dos made in the same millisecond could draw the same random part; answering ids in increasing
// order within the page rules that out at no cost.
let lastId = 0;

/** Current time in ms × 1000 plus a random 0…999, and never an id at or below one answered before. */
export function newTodoId(clock: Clock = systemClock): number {
  return newTodoIdRange(1, clock);
}

/** The first of `count` consecutive fresh ids (a paste takes one run); none of them is answered again. */
export function newTodoIdRange(count: number, clock: Clock = systemClock): number {
  const candidate = Math.floor(clock.now()) * 1000 + Math.floor(clock.random() * 1000);
  const first = Math.max(candidate, lastId + 1);
  lastId = first + Math.max(1, Math.floor(count)) - 1;
  return first;
}
