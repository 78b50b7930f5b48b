// Unicode white space (spaces, tabs, line breaks, NEL and the other space separators), one rule for
// parsing and for search so that a blank query and a query without terms are the same thing.
const RUN = /(\p{White_Space}+)/u;
const LONG_RUN = /\p{White_Space}{2,}/gu;
const ENDS = /^\p{White_Space}+|\p{White_Space}+$/gu;

/** Words at even indexes, the white-space runs between them at odd ones; the first and last may be "". */
export function splitKeepingRuns(text: string): string[] {
  return text.split(RUN);
}

export function words(text: string): string[] {
  return text.split(RUN).filter((piece, i) => i % 2 === 0 && piece !== "");
}

/** Runs of two or more white-space characters become one space; a lone one stays; both ends trimmed. */
export function collapseWhiteSpace(text: string): string {
  return text.replace(LONG_RUN, " ").replace(ENDS, "");
}

export function isBlank(text: string): boolean {
  return words(text).length === 0;
}
