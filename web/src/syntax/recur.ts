import type { RecurValue } from "../store/types";

// Keyed lookups of text typed by the user or read from outside are Maps, so names such as
// "constructor" or "__proto__" are never found on a prototype.

/** Alias (lower case) to the rule it names. */
export const RECUR_ALIASES: ReadonlyMap<string, RecurValue> = new Map<string, RecurValue>([
  ["daily", "daily"],
  ["everyday", "daily"],
  ["weekdays", "weekdays"],
  ["workdays", "weekdays"],
  ["weekly", "weekly"],
  ["monthly", "monthly"],
  ["mon", "mon"],
  ["monday", "mon"],
  ["tue", "tue"],
  ["tuesday", "tue"],
  ["wed", "wed"],
  ["wednesday", "wed"],
  ["thu", "thu"],
  ["thursday", "thu"],
  ["fri", "fri"],
  ["friday", "fri"],
  ["sat", "sat"],
  ["saturday", "sat"],
  ["sun", "sun"],
  ["sunday", "sun"],
]);

export const RECUR_LABELS: ReadonlyMap<string, string> = new Map<RecurValue, string>([
  ["daily", "Daily"],
  ["weekdays", "Weekdays"],
  ["weekly", "Weekly"],
  ["monthly", "Monthly"],
  ["mon", "Mondays"],
  ["tue", "Tuesdays"],
  ["wed", "Wednesdays"],
  ["thu", "Thursdays"],
  ["fri", "Fridays"],
  ["sat", "Saturdays"],
  ["sun", "Sundays"],
]);

/** Day number of the weekday rules, Sunday 0, as `Date.getDay` counts. */
export const WEEKDAY_NUMBERS: ReadonlyMap<string, number> = new Map<RecurValue, number>([
  ["mon", 1],
  ["tue", 2],
  ["wed", 3],
  ["thu", 4],
  ["fri", 5],
  ["sat", 6],
  ["sun", 0],
]);

/** The rule an alias names (any case), or null when it names none. */
export function recurFromAlias(alias: string): RecurValue | null {
  return RECUR_ALIASES.get(alias.toLowerCase()) ?? null;
}

/** The chip label of a stored rule, or null for a rule this program does not know. */
export function recurLabel(recur: string): string | null {
  return RECUR_LABELS.get(recur) ?? null;
}

export const DAY_MS = 86_400_000;

/** Local midnight at the start of the day. */
export function startOfDay(date: Date | number): Date {
  const d = new Date(date);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate());
}

// Calendar arithmetic through the Date constructor lands on local midnight even on 23- and 25-hour days.
function addDays(day: Date, days: number): Date {
  return new Date(day.getFullYear(), day.getMonth(), day.getDate() + days);
}

function daysInMonth(year: number, month: number): number {
  return new Date(year, month + 1, 0).getDate();
}

/**
 * Local midnight of the day a repeating to-do ticked at `doneAt` is due again; null for a rule outside
 * the known ones, which is never due.
 */
export function nextDueDate(recur: string, doneAt: number): Date | null {
  const start = startOfDay(doneAt);
  switch (recur) {
    case "daily":
      return addDays(start, 1);
    case "weekdays": {
      const next = addDays(start, 1);
      const day = next.getDay();
      return day === 6 ? addDays(next, 2) : day === 0 ? addDays(next, 1) : next;
    }
    case "weekly":
      return addDays(start, 7);
    case "monthly": {
      const year = start.getFullYear();
      const month = start.getMonth() + 1;
      // The Date constructor carries month 12 into January of the next year.
      const target = new Date(year, month, 1);
      const day = Math.min(start.getDate(), daysInMonth(target.getFullYear(), target.getMonth()));
      return new Date(target.getFullYear(), target.getMonth(), day);
    }
    default: {
      const weekday = WEEKDAY_NUMBERS.get(recur);
      if (weekday === undefined) return null;
      const ahead = (weekday - start.getDay() + 7) % 7;
      return addDays(start, ahead === 0 ? 7 : ahead);
    }
  }
}

/**
 * A tick stamped further ahead of the clock than this was made while the clock ran ahead (or by a peer
 * whose clock did); within it, peers' clocks merely disagree a little and the tick counts as made.
 */
export const FUTURE_TICK_SLACK_MS = 60 * 60_000;

/**
 * Whether a repeating to-do ticked at `doneAt` is open again at `now`: its due day has come, or it was
 * ticked at a time that has not come yet, whose due day would lie as far off (years, for a clock set
 * to the wrong year).
 */
export function isDueAgain(recur: string, doneAt: number, now: number): boolean {
  const due = nextDueDate(recur, doneAt);
  if (due === null) return false;
  return due.getTime() <= now || doneAt > now + FUTURE_TICK_SLACK_MS;
}

/** "today", "tomorrow", a short weekday within the week, else day and short month. */
export function formatBackLabel(date: Date, now: Date = new Date(), locale?: string): string {
  const days = Math.round((date.getTime() - startOfDay(now).getTime()) / DAY_MS);
  if (days <= 0) return "today";
  if (days === 1) return "tomorrow";
  if (days < 7) return date.toLocaleDateString(locale, { weekday: "short" });
  return date.toLocaleDateString(locale, { day: "numeric", month: "short" });
}
