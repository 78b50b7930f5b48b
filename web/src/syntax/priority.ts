import type { Priority } from "../store/types";

export const PRIORITY_LABELS: Readonly<Record<Priority, string>> = Object.freeze({
  1: "Low",
  2: "Medium",
  3: "High",
});

export const PRIORITY_COLORS: Readonly<Record<Priority, string>> = Object.freeze({
  1: "var(--ws-8)",
  2: "var(--ws-1)",
  3: "var(--ws-0)",
});
