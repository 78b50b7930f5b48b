import type { Priority, RecurValue } from "../store/types";
import { readToken, tagKey } from "./tokens";
import { collapseWhiteSpace, splitKeepingRuns } from "./whitespace";

export interface ParseResult {
  text: string;
  tags: string[];
  priority: Priority | null;
  recur: RecurValue | null;
}

/** Takes the tag, priority and repeat tokens out of a text. */
export function parseSmartInput(text: string): ParseResult {
  const pieces = splitKeepingRuns(text);
  const tags: string[] = [];
  const seen = new Set<string>();
  let priority: Priority | null = null;
  let recur: RecurValue | null = null;
  const kept = pieces.map((piece, i) => {
    if (i % 2 === 1) return piece;
    const token = readToken(piece);
    if (token === null) return piece;
    if (token.kind === "tag") {
      const key = tagKey(token.name);
      if (!seen.has(key)) {
        seen.add(key);
        tags.push(token.name);
      }
    } else if (token.kind === "priority") {
      priority = token.priority;
    } else {
      recur = token.recur;
    }
    return "";
  });
  return { text: collapseWhiteSpace(kept.join("")), tags, priority, recur };
}

export function hasSmartFields(parsed: ParseResult): boolean {
  return parsed.tags.length > 0 || parsed.priority !== null || parsed.recur !== null;
}
