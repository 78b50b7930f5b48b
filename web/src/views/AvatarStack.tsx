import { personColor, personInitials } from "../sync/personMarks";

export interface AvatarPerson {
  readonly id: string;
  readonly name: string;
}

/** Who gets an avatar, and how many are folded into the last chip. */
export function stackAvatars<P extends AvatarPerson>(people: readonly P[], max: number) {
  if (people.length <= max) return { shown: people, more: 0 };
  const shown = people.slice(0, Math.max(0, max - 1));
  return { shown, more: people.length - shown.length };
}

export function AvatarStack({
  people,
  title,
  max = 3,
}: {
  people: readonly AvatarPerson[];
  title: string;
  max?: number;
}) {
  if (people.length === 0) return null;
  const { shown, more } = stackAvatars(people, max);
  return (
    <div class="presence flex items-center" title={title}>
      {shown.map((person, index) => (
        <span
          key={`${index}:${person.id}`}
          class="presence-avatar"
          style={{ "--person": personColor(person.id) }}
        >
          {personInitials(person.name)}
        </span>
      ))}
      {more > 0 && <span class="presence-avatar presence-more">+{more}</span>}
    </div>
  );
}
