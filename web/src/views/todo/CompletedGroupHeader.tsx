import type { Ref } from "preact";
import { TurningChevron } from "./CollapseButton";
import { Icon } from "../common/icons";
import { itemControl } from "./itemControl";
import { memo } from "../common/memo";

export interface CompletedGroupHeaderProps {
  readonly count: number;
  readonly expanded: boolean;
  readonly deleteLabel?: string;
  readonly editMode: boolean;
  readonly className?: string;
  readonly wrapperRef?: Ref<HTMLDivElement> | undefined;
}

/** The collapsible "Completed" header of a group of done to-dos; the list handles its clicks. */
export const CompletedGroupHeader = memo(function CompletedGroupHeader({
  count,
  expanded,
  deleteLabel = "Delete all completed",
  editMode,
  className = "",
  wrapperRef,
}: CompletedGroupHeaderProps) {
  return (
    <div class={className} ref={wrapperRef}>
      <div class="completed-header flex h-8 items-center gap-1">
        <button
          type="button"
          class="flex h-full min-w-0 flex-1 items-center gap-2 rounded-lg px-1.5 text-xs font-medium text-zinc-500 hover:text-zinc-300"
          title={expanded ? "Hide completed todos" : "Show completed todos"}
          aria-expanded={expanded}
          tabIndex={-1}
          {...itemControl("group")}
        >
          <TurningChevron open={expanded} />
          <span>Completed</span>
          <span class="rounded-full bg-fg/8 px-1.5 text-[10px] tabular-nums leading-4 text-zinc-400">
            {count}
          </span>
          <span class="h-px flex-1 bg-fg/8" />
        </button>
        <button
          type="button"
          class={`inline-flex h-7 w-7 items-center justify-center rounded-md text-zinc-500 transition-all duration-200 ease-expo hover:bg-red-500/10 hover:text-red-400 ${
            editMode ? "opacity-100" : "pointer-events-none translate-x-2 opacity-0"
          }`}
          title={deleteLabel}
          tabIndex={-1}
          {...itemControl("groupDelete")}
        >
          <Icon name="bin" size={15} />
        </button>
      </div>
    </div>
  );
});
