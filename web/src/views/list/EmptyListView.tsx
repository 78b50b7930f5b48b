import { useState } from "preact/hooks";
import { Icon } from "../common/icons";
import { keepFocus } from "../todo/keepFocus";
import { EmptyListIllustration } from "./EmptyListIllustration";
import { SHOW_ALL_EMPTY_TEXT, pickEmptyText } from "./emptyTexts";

export interface EmptyListViewProps {
  readonly isShowingAllTodos: boolean;
  readonly onAddTodo: () => void;
}

/** What an empty list shows: a drawing, a greeting chosen once per mount and, in a workspace, an add button. */
export function EmptyListView({ isShowingAllTodos, onAddTodo }: EmptyListViewProps) {
  const [picked] = useState(() => pickEmptyText());
  const text = isShowingAllTodos ? SHOW_ALL_EMPTY_TEXT : picked;
  return (
    <div class="flex flex-1 flex-col items-center justify-center gap-1 px-6 text-center select-none">
      <EmptyListIllustration />
      <div class="mt-3 text-sm font-semibold text-zinc-100">{text.title}</div>
      <div class="text-xs text-zinc-500">{text.subtitle}</div>
      {!isShowingAllTodos && (
        <button
          type="button"
          class="mt-4 inline-flex items-center gap-2 rounded-full bg-accent px-3.5 py-1.5 text-xs font-semibold text-zinc-950 hover:brightness-110"
          tabIndex={-1}
          onMouseDown={keepFocus}
          onClick={onAddTodo}
        >
          <Icon name="plus" size={14} />
          New todo
          <kbd class="rounded bg-zinc-950/20 px-1 font-sans text-[10px] font-medium">Enter</kbd>
        </button>
      )}
    </div>
  );
}
