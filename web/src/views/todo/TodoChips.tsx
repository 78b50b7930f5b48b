import type { Priority, RecurValue } from "../../store/types";
import { PRIORITY_COLORS } from "../../syntax/priority";
import { tagColor } from "../../syntax/tagColor";
import { priorityChipTitle, repeatChip, tagChipTitle } from "./chipLabels";
import { FlagIcon, RepeatIcon } from "./icons";
import { itemControl } from "./itemControl";
import { memo } from "../common/memo";

export interface TodoChipsProps {
  readonly tags?: readonly string[] | undefined;
  readonly priority?: Priority | undefined;
  readonly recur?: RecurValue | undefined;
  readonly done: boolean;
  readonly doneAt?: number | undefined;
  /** Whether a click on a tag searches for it, and on the priority lowers it (the list does both). */
  readonly tagsClickable?: boolean;
  readonly priorityClickable?: boolean;
}

const wash = (colour: string) => `color-mix(in srgb, ${colour} 15%, transparent)`;

/** Priority, repeat rule and tags of a to-do, as small chips; drawn again only when one changes. */
export const TodoChips = memo(function TodoChips({
  tags,
  priority,
  recur,
  done,
  doneAt,
  tagsClickable = false,
  priorityClickable = false,
}: TodoChipsProps) {
  const tagList = tags ?? [];
  if (tagList.length === 0 && priority === undefined && recur === undefined) return null;
  const repeat = recur === undefined ? null : repeatChip(recur, done, doneAt);
  return (
    <div class="flex min-w-0 flex-wrap items-center justify-end gap-1">
      {priority !== undefined && (
        <button
          type="button"
          class="chip chip-icon inline-flex h-5 w-5 shrink-0 items-center justify-center rounded-md"
          style={{ color: PRIORITY_COLORS[priority], background: wash(PRIORITY_COLORS[priority]) }}
          title={priorityChipTitle(priority, priorityClickable)}
          tabIndex={-1}
          disabled={!priorityClickable}
          {...itemControl("priority")}
        >
          <FlagIcon size={13} />
        </button>
      )}
      {repeat && (
        <span
          class="chip inline-flex h-5 shrink-0 items-center gap-1 rounded-md bg-fg/6 px-1.5 text-[11px] text-zinc-300"
          title={repeat.title}
        >
          <RepeatIcon size={11} />
          {repeat.label}
        </span>
      )}
      {tagList.map((tag) => (
        <button
          key={tag}
          type="button"
          class="chip inline-flex h-5 min-w-0 items-center truncate rounded-md px-1.5 text-[11px] font-medium"
          style={{ color: tagColor(tag), background: wash(tagColor(tag)) }}
          title={tagChipTitle(tag, tagsClickable)}
          tabIndex={-1}
          disabled={!tagsClickable}
          {...itemControl("tag")}
          data-tag={tag}
        >
          #{tag}
        </button>
      ))}
    </div>
  );
});
