// Expectations are built with local-time Date constructors, so they hold in any zone; timeZones.test.ts
// runs this file again under New York and Kolkata time.
import { describe, expect, it } from "vitest";
import { fakeClock, makeStore, rootIds, todo, ws } from "./testSupport";
import type { RecurValue, Todo } from "./types";
import { FUTURE_TICK_SLACK_MS } from "../syntax/recur";

const at = (year: number, month: number, day: number, hour = 0, minute = 0): number =>
  new Date(year, month, day, hour, minute).getTime();

function tickedStore(recur: RecurValue, doneAt: number, now: number, extra: Partial<Todo> = {}) {
  const clock = fakeClock(now);
  return makeStore({ workspaces: [ws("w", [todo(1, { done: true, recur, doneAt, ...extra })])], clock });
}

describe("resetDueRecurring", () => {
  // [rule, ticked at, due at] — all local time.
  it.each([
    ["daily", at(2024, 2, 9, 22, 0), at(2024, 2, 10)],
    ["daily over a 25-hour day (New York)", at(2024, 10, 3, 0, 30), at(2024, 10, 4)],
    ["daily over a 23-hour day (New York)", at(2024, 2, 10, 0, 30), at(2024, 2, 11)],
    ["daily ticked just before midnight", at(2024, 2, 9, 23, 59), at(2024, 2, 10)],
    ["weekdays from a Friday", at(2024, 0, 12, 9), at(2024, 0, 15)],
    ["weekdays from a Monday", at(2024, 0, 15, 9), at(2024, 0, 16)],
    ["weekly", at(2024, 0, 15, 9), at(2024, 0, 22)],
    ["monthly from 31 January", at(2024, 0, 31, 9), at(2024, 1, 29)],
    ["monthly from December", at(2024, 11, 5, 9), at(2025, 0, 5)],
    ["sun from a Sunday", at(2024, 0, 14, 9), at(2024, 0, 21)],
    ["mon from a Sunday", at(2024, 0, 14, 9), at(2024, 0, 15)],
  ] as const)("%s: done until local midnight of the due day, open from then", (label, doneAt, dueAt) => {
    const recur = label.split(" ")[0] as RecurValue;
    const { store, clock } = tickedStore(recur, doneAt, dueAt - 1);
    store.resetDueRecurring();
    expect(store.getState().currentTodos[0]?.done).toBe(true);
    clock.set(dueAt);
    store.resetDueRecurring();
    expect(store.getState().currentTodos[0]).toEqual({ id: 1, text: "t1", done: false, subtodos: [], recur });
  });

  it.each([
    ["ticked in 2030 while the clock ran ahead", at(2030, 0, 17, 12), true],
    ["ticked just past the slack ahead of the clock", at(2024, 4, 1, 8) + FUTURE_TICK_SLACK_MS + 1, true],
    ["ticked within the slack ahead of the clock", at(2024, 4, 1, 8) + FUTURE_TICK_SLACK_MS, false],
  ])("a daily to-do %s: open again %s", (_, doneAt, open) => {
    const { store } = tickedStore("daily", doneAt, at(2024, 4, 1, 8));
    store.resetDueRecurring();
    expect(store.getState().currentTodos[0]?.done).toBe(!open);
  });

  it("keeps a to-do ticked today done", () => {
    const { store, published } = tickedStore("daily", at(2024, 4, 1, 8), at(2024, 4, 1, 23, 59));
    store.resetDueRecurring();
    expect(published).toHaveLength(0);
  });

  it("opens the whole subtree and puts a moved to-do back at its place", () => {
    const clock = fakeClock(at(2024, 4, 2, 9));
    const due = todo(1, {
      done: true,
      recur: "daily",
      doneAt: at(2024, 4, 1, 9),
      originalIndex: 0,
      subtodos: [todo(2, { done: true, recur: "weekly", doneAt: at(2024, 4, 1, 9), originalIndex: 3 })],
    });
    const { store } = makeStore({ workspaces: [ws("w", [todo(3), todo(4), due])], clock });
    store.resetDueRecurring();
    const [first] = store.getState().currentTodos;
    expect(rootIds(store)).toEqual([1, 3, 4]);
    expect(first).toEqual({ id: 1, text: "t1", done: false, recur: "daily", subtodos: [expect.anything()] });
    expect(first?.subtodos[0]).toEqual({
      id: 2,
      text: "t2",
      done: false,
      recur: "weekly",
      originalIndex: 3,
      subtodos: [],
    });
  });

  it("walks the list as it stood, so two moves in one list both land", () => {
    const clock = fakeClock(at(2024, 4, 2, 9));
    const doneAt = at(2024, 4, 1, 9);
    const todos = [
      todo(2),
      todo(3),
      todo(1, { done: true, recur: "daily", doneAt, originalIndex: 0 }),
      todo(4, { done: true, recur: "daily", doneAt, originalIndex: 1 }),
    ];
    const { store } = makeStore({ workspaces: [ws("w", todos)], clock });
    store.resetDueRecurring();
    expect(rootIds(store)).toEqual([1, 4, 2, 3]);
  });

  it("goes on into the sub-to-dos of a to-do that is not due, in every workspace, in any view", () => {
    const clock = fakeClock(at(2024, 4, 2, 9));
    const dueChild = todo(2, { done: true, recur: "daily", doneAt: at(2024, 4, 1, 9) });
    const { store } = makeStore({
      workspaces: [ws("a"), ws("b", [todo(1, { subtodos: [dueChild] })])],
      clock,
    });
    store.showAllTodos();
    store.resetDueRecurring();
    const state = store.getState();
    expect(state.workspaces[1]?.todos[0]?.subtodos[0]?.done).toBe(false);
    expect(state.isShowingAllTodos).toBe(true);
    expect(state.workspaces[0]).toBe(store.getState().workspaces[0]);
    expect(store.undo()).toBe(false);
  });

  it("never opens a rule it does not know, and does not stop at one", () => {
    const clock = fakeClock(at(2030, 0, 1));
    const { store, published } = makeStore({ clock });
    const odd = ["constructor", "__proto__", "toString"].map((recur, i) =>
      todo(10 + i, { done: true, recur: recur as RecurValue, doneAt: 0 }),
    );
    store.appendTodos(odd);
    store.resetDueRecurring();
    expect(published).toHaveLength(1);
    expect(store.getState().currentTodos.every((t) => t.done)).toBe(true);
  });

  it("runs in the zone it was started with", () => {
    const zone = process.env.TZ;
    if (zone === "America/New_York") expect(new Date(2024, 0, 1).getTimezoneOffset()).toBe(300);
    if (zone === "Asia/Kolkata") expect(new Date(2024, 0, 1).getTimezoneOffset()).toBe(-330);
  });
});
