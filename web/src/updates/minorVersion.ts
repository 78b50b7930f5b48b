// The minor number of a version text, the only part "What's new" compares.

/**
 * The digits that start the text after the first "." (up to the next "."); 0 when there is no ".".
 * Null when that part does not start with a digit: such a version is neither newer nor older than any.
 */
export function minorVersion(version: string): number | null {
  const dot = version.indexOf(".");
  if (dot === -1) return 0;
  const digits = /^\d+/.exec(version.slice(dot + 1));
  return digits ? Number(digits[0]) : null;
}

/** Whether `version` has a greater minor number than `since`; false when either has none. */
export function isNewerMinor(version: string, since: string): boolean {
  const a = minorVersion(version);
  const b = minorVersion(since);
  return a !== null && b !== null && a > b;
}
