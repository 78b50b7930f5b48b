// What others may make one account a member of: a count of workspaces and their size together, from
// the page's cap table. A share or a change of members that would pass them for someone is refused,
// naming that person, so the owner can tell them apart.

import { WIRE_CAPS } from "./ops.ts";

/** What the workspaces that others share with one account hold now. */
export interface SharedWith {
  readonly count: number;
  readonly chars: number;
}

const figure = (n: number) => n.toLocaleString("en-US");

/** Why `name` can't be given one more workspace of `chars` characters, or undefined when they can. */
export function memberRefusal(name: string, now: SharedWith, chars: number): string | undefined {
  if (now.count + 1 > WIRE_CAPS.sharedWithAccount)
    return `${name} has ${figure(now.count)} workspaces shared with them already, the most one person can have. Ask them to leave one first.`;
  if (now.chars + chars > WIRE_CAPS.sharedWithAccountChars)
    return `This would give ${name} ${figure(now.chars + chars)} characters of shared todos, and one person can have at most ${figure(WIRE_CAPS.sharedWithAccountChars)}. Make the workspace smaller or ask them to leave one.`;
  return undefined;
}
