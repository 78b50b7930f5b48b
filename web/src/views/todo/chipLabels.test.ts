import { describe, expect, it } from "vitest";
import { PRIORITY_CYCLE, checkTitle, priorityChipTitle, repeatChip, tagChipTitle } from "./chipLabels";

// Wednesday 10 January 2024, mid-afternoon local time.
const now = new Date(2024, 0, 10, 15, 30);
const at = (day: number, hour = 9) => new Date(2024, 0, day, hour).getTime();

describe("repeatChip", () => {
  it.each([
    ["open daily to-do names its rule", "daily", false, undefined, "Daily", "Repeats daily"],
    ["done without doneAt names its rule", "weekly", true, undefined, "Weekly", "Repeats weekly"],
    [
      "done daily ticked today is back tomorrow",
      "daily",
      true,
      at(10),
      "Back tomorrow",
      "Repeats daily, back tomorrow",
    ],
    [
      "done daily ticked days ago is back today",
      "daily",
      true,
      at(7),
      "Back today",
      "Repeats daily, back today",
    ],
    [
      "weekdays ticked on Friday come back Monday",
      "weekdays",
      true,
      at(12),
      "Back Mon",
      "Repeats weekdays, back Mon",
    ],
    [
      "a weekly rule a week out shows the date",
      "weekly",
      true,
      at(10),
      "Back 17 Jan",
      "Repeats weekly, back 17 Jan",
    ],
    ["Mondays are labelled in the plural", "mon", false, at(10), "Mondays", "Repeats mondays"],
  ])("%s", (_name, recur, done, doneAt, label, title) => {
    expect(repeatChip(recur, done, doneAt, now, "en-GB")).toEqual({ label, title });
  });
});

describe("chip and check titles", () => {
  it.each([
    [{ done: false }, "Mark as done"],
    [{ done: true }, "Mark as undone"],
    [{ done: false, priority: 3 as const }, "Mark as done · High priority"],
    [{ done: true, priority: 1 as const }, "Mark as undone · Low priority"],
  ])("check of %o reads %s", (todo, title) => {
    expect(checkTitle(todo)).toBe(title);
  });

  it("priority and tag chips say what a click does", () => {
    expect(priorityChipTitle(2, true)).toBe("Medium priority (click to change)");
    expect(priorityChipTitle(2, false)).toBe("Medium priority");
    expect(tagChipTitle("work", true)).toBe("Show todos tagged #work");
    expect(tagChipTitle("work", false)).toBeUndefined();
  });

  it("the priority chip steps down to none", () => {
    const seen: (number | null)[] = [];
    for (let p: 1 | 2 | 3 | null = 3; p !== null; p = PRIORITY_CYCLE[p]) seen.push(PRIORITY_CYCLE[p]);
    expect(seen).toEqual([2, 1, null]);
  });
});
