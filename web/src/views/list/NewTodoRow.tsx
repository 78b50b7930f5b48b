import type { Ref } from "preact";
import { Icon } from "../common/icons";
import { keepFocus } from "../todo/keepFocus";

/** The dashed "New todo" row under the open to-dos; it leaves the focus where it is. */
export function NewTodoRow({
  onAddTodo,
  rowRef,
}: {
  readonly onAddTodo: () => void;
  readonly rowRef: Ref<HTMLButtonElement>;
}) {
  return (
    <button
      ref={rowRef}
      type="button"
      class="add-todo-help group flex h-9 w-full shrink-0 items-center rounded-xl border border-dashed border-fg/10 text-sm text-zinc-500 hover:border-fg/20 hover:text-zinc-300"
      tabIndex={-1}
      onMouseDown={keepFocus}
      onClick={onAddTodo}
    >
      <span class="flex w-[37px] shrink-0 justify-center">
        <span class="inline-flex transition-transform duration-300 ease-bounce group-hover:rotate-90">
          <Icon name="plus" size={18} />
        </span>
      </span>
      New todo
    </button>
  );
}
