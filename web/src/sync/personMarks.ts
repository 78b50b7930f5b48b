// How a person is marked in the views: a colour from the theme's palette, initials, a list of names.

const SLOTS = 12;

/** The same colour for a user everywhere, taken from the theme's palette so it follows the theme. */
export function personColor(userId: string): string {
  let hash = 0;
  // One step per code point, on its first UTF-16 unit, wrapped to 32 bits after every step.
  for (const char of userId) hash = (Math.imul(hash, 31) + char.charCodeAt(0)) | 0;
  // Math.abs of -2^31 stays 2^31 here (no overflow), which the other clients rely on too.
  return `var(--ws-${Math.abs(hash) % SLOTS})`;
}

/** First letters of the first and last word; whole characters, so a surrogate pair is never split. */
export function personInitials(name: string): string {
  const words = name
    .trim()
    .split(/\s+/u)
    .filter((word) => word !== "");
  const first = words[0];
  if (first === undefined) return "?";
  const initial = (word: string) => Array.from(word)[0] ?? "";
  const last = words.length > 1 ? initial(words[words.length - 1] ?? "") : "";
  return (initial(first) + last).toUpperCase();
}

/** "Ann", "Ann and Bo", "Ann, Bo and Cy". */
export function joinNames(people: readonly { readonly name: string }[]): string {
  const names = people.map((person) => person.name);
  const last = names.pop();
  if (last === undefined) return "";
  return names.length === 0 ? last : `${names.join(", ")} and ${last}`;
}
