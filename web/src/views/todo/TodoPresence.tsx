import type { PresencePerson } from "../../sync/presence";
import { joinNames } from "../../sync/personMarks";
import { AvatarStack } from "../AvatarStack";

/** The other members whose focus is at this to-do. */
export function TodoPresence({ people }: { readonly people: readonly PresencePerson[] }) {
  const title = `${joinNames(people)} ${people.length === 1 ? "is" : "are"} on this todo`;
  return (
    <div class="todo-presence shrink-0 pt-[9px]">
      <AvatarStack people={people} title={title} />
    </div>
  );
}
