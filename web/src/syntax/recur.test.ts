import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { RECUR_VALUES } from "../store/types";
import {
  RECUR_ALIASES,
  RECUR_LABELS,
  WEEKDAY_NUMBERS,
  formatBackLabel,
  nextDueDate,
  recurFromAlias,
  recurLabel,
  startOfDay,
} from "./recur";

const PROTOTYPE_KEYS = ["constructor", "__proto__", "toString", "valueOf", "hasOwnProperty", ""];

describe("rule tables", () => {
  it("every alias names a known rule and every rule is its own alias", () => {
    expect(RECUR_ALIASES.size).toBe(20);
    for (const value of RECUR_ALIASES.values()) expect(RECUR_VALUES).toContain(value);
    for (const value of RECUR_VALUES) expect(RECUR_ALIASES.get(value)).toBe(value);
    expect([...RECUR_LABELS.keys()]).toEqual([...RECUR_VALUES]);
  });

  it.each(PROTOTYPE_KEYS)("%j is no alias, label or weekday", (key) => {
    expect(recurFromAlias(key)).toBeNull();
    expect(recurLabel(key)).toBeNull();
    expect(WEEKDAY_NUMBERS.get(key)).toBeUndefined();
  });

  it.each([
    ["EVERYDAY", "daily"],
    ["Workdays", "weekdays"],
    ["SUNDAY", "sun"],
  ])("alias %j in any case → %s", (alias, value) => {
    expect(recurFromAlias(alias)).toBe(value);
  });
});

// Calendar fields of a local date-time, to compare without depending on the zone's offsets.
function fields(date: Date | null): number[] | null {
  if (date === null) return null;
  return [date.getFullYear(), date.getMonth() + 1, date.getDate(), date.getHours(), date.getMinutes()];
}

type Fields = readonly number[];

// Read when the test runs, so the zone set for the test is the one in force.
function local([y = 0, m = 1, d = 1, h = 12, min = 0]: Fields): number {
  return new Date(y, m - 1, d, h, min).getTime();
}

// January and July offsets (minutes) that prove the zone is in force.
const ZONES: [string, number | null, number | null][] = [
  ["ambient", null, null],
  ["America/New_York", 300, 240],
  ["Europe/Berlin", -60, -120],
  ["Australia/Sydney", -660, -600],
];

describe.each(ZONES)("in time zone %s", (zone, january, july) => {
  const saved = process.env.TZ;
  beforeAll(() => {
    if (january !== null) process.env.TZ = zone;
  });
  afterAll(() => {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
  });

  it("is in force", () => {
    if (january === null || july === null) return;
    expect(new Date(2024, 0, 15).getTimezoneOffset()).toBe(january);
    expect(new Date(2024, 6, 15).getTimezoneOffset()).toBe(july);
  });

  it.each([
    ["noon", [2024, 3, 10, 12], [2024, 3, 10, 0, 0]],
    ["just before midnight", [2024, 10, 27, 23, 59], [2024, 10, 27, 0, 0]],
    ["just after midnight", [2024, 3, 31, 0, 1], [2024, 3, 31, 0, 0]],
  ])("startOfDay of %s", (_name, input, expected) => {
    expect(fields(startOfDay(local(input)))).toEqual(expected);
    expect(fields(startOfDay(new Date(local(input))))).toEqual(expected);
  });

  // 2024: US clocks change 10 Mar and 3 Nov, EU clocks 31 Mar and 27 Oct, Sydney 7 Apr and 6 Oct;
  // 1 Mar 2024 is a Friday.
  it.each([
    ["daily", [2024, 5, 14], [2024, 5, 15]],
    ["daily", [2024, 3, 9, 22], [2024, 3, 10]],
    ["daily", [2024, 3, 10, 22], [2024, 3, 11]],
    ["daily", [2024, 3, 30, 22], [2024, 3, 31]],
    ["daily", [2024, 3, 31, 22], [2024, 4, 1]],
    ["daily", [2024, 10, 26, 23, 30], [2024, 10, 27]],
    ["daily", [2024, 10, 27, 23, 30], [2024, 10, 28]],
    ["daily", [2024, 11, 2, 23, 30], [2024, 11, 3]],
    ["daily", [2024, 11, 3, 23, 30], [2024, 11, 4]],
    ["daily", [2024, 4, 6, 23], [2024, 4, 7]],
    ["daily", [2024, 4, 7, 23], [2024, 4, 8]],
    ["daily", [2024, 10, 6, 23], [2024, 10, 7]],
    ["daily", [2024, 12, 31], [2025, 1, 1]],
    ["weekdays", [2024, 3, 1], [2024, 3, 4]], // Fri → Mon
    ["weekdays", [2024, 3, 2], [2024, 3, 4]], // Sat → Mon
    ["weekdays", [2024, 3, 3], [2024, 3, 4]], // Sun → Mon
    ["weekdays", [2024, 3, 4], [2024, 3, 5]], // Mon → Tue
    ["weekdays", [2024, 3, 7], [2024, 3, 8]], // Thu → Fri
    ["weekly", [2024, 3, 7], [2024, 3, 14]],
    ["weekly", [2024, 3, 28], [2024, 4, 4]],
    ["weekly", [2024, 10, 31], [2024, 11, 7]],
    ["monthly", [2024, 1, 31], [2024, 2, 29]],
    ["monthly", [2025, 1, 31], [2025, 2, 28]],
    ["monthly", [2024, 3, 30], [2024, 4, 30]],
    ["monthly", [2024, 3, 31], [2024, 4, 30]],
    ["monthly", [2024, 2, 29], [2024, 3, 29]],
    ["monthly", [2024, 12, 31], [2025, 1, 31]],
    ["monthly", [2024, 12, 15], [2025, 1, 15]],
    ["fri", [2024, 3, 1], [2024, 3, 8]], // on a Friday: a week later
    ["fri", [2024, 3, 7], [2024, 3, 8]],
    ["mon", [2024, 3, 4], [2024, 3, 11]],
    ["mon", [2024, 3, 3], [2024, 3, 4]],
    ["sun", [2024, 3, 2], [2024, 3, 3]],
    ["sun", [2024, 3, 3], [2024, 3, 10]],
    ["sun", [2024, 10, 26], [2024, 10, 27]],
    ["sat", [2024, 3, 3], [2024, 3, 9]],
    ["tue", [2024, 12, 31], [2025, 1, 7]],
    ["wed", [2024, 12, 31], [2025, 1, 1]],
    ["thu", [2024, 3, 1], [2024, 3, 7]],
  ])("%s ticked %j", (recur, doneAt, due) => {
    expect(fields(nextDueDate(recur, local(doneAt)))).toEqual([...due, 0, 0]);
  });

  it.each([...PROTOTYPE_KEYS, "Daily", "yearly", "weekdays "])("%j is never due", (recur) => {
    expect(nextDueDate(recur, local([2024, 3, 1]))).toBeNull();
  });

  it.each([
    ["today at midnight", [2024, 3, 10, 0], [2024, 3, 10, 15], "today"],
    ["a past day", [2024, 3, 1, 0], [2024, 3, 10, 15], "today"],
    ["tomorrow's midnight", [2024, 3, 11, 0], [2024, 3, 10, 23, 59], "tomorrow"],
    ["tomorrow over a short night", [2024, 3, 11, 0], [2024, 3, 10, 1], "tomorrow"],
    ["tomorrow over a long night", [2024, 10, 28, 0], [2024, 10, 27, 1], "tomorrow"],
    ["three days ahead", [2024, 3, 13, 0], [2024, 3, 10, 9], "Wed"],
    ["six days ahead", [2024, 3, 16, 0], [2024, 3, 10, 9], "Sat"],
    ["a week ahead", [2024, 3, 17, 0], [2024, 3, 10, 9], "Mar 17"],
    ["a month ahead over the year end", [2025, 1, 20, 0], [2024, 12, 20, 9], "Jan 20"],
  ])("formatBackLabel of %s", (_name, date, now, label) => {
    expect(formatBackLabel(new Date(local(date)), new Date(local(now)), "en-US")).toBe(label);
  });

  it("formatBackLabel follows the locale's order", () => {
    expect(formatBackLabel(new Date(local([2024, 3, 17, 0])), new Date(local([2024, 3, 10])), "de-DE")).toBe(
      "17. März",
    );
  });
});
