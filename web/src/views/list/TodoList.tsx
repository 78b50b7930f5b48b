import type { VNode } from "preact";
import { useCallback, useLayoutEffect, useRef, useState } from "preact/hooks";
import { ROOT_COMPLETED_GROUP, completedGroupKey } from "../../store/tree";
import type { Todo } from "../../store/types";
import { CompletedGroupHeader } from "../todo/CompletedGroupHeader";
import { TodoItem } from "../todo/TodoItem";
import type { TodoItemProps } from "../todo/TodoItem";
import { TODO_FIELD, focusTodoField } from "../todo/todoField";
import { memo } from "../common/memo";
import { sameValues } from "../common/stableProps";
import { EmptyListView } from "./EmptyListView";
import { layoutSignature } from "./layoutSignature";
import { NewTodoRow } from "./NewTodoRow";
import { RootFeed } from "./rootFeed";
import { rootLayout } from "./rootLayout";
import { cardsOf, pendingHeight } from "./blocksInSlices";
import { useBlocksInSlices } from "./useBlocksInSlices";
import { useLayoutAnimation } from "./useLayoutAnimation";
import { useItemControls, type ItemControlsInput } from "./useItemControls";
import { useTodoDrag } from "./useTodoDrag";
import { keyName } from "../common/keyName";

/** What the list passes on to every root to-do unchanged. */
type PassedOn = Pick<
  TodoItemProps,
  | "isShowingAllTodos"
  | "collapsedTodos"
  | "expandedCompleted"
  | "searchMatches"
  | "historyGen"
  | "multilineTodos"
  | "editMode"
  | "onUpdateText"
  | "onUpdateFields"
  | "onDelete"
  | "onAddAfter"
  | "onAddRootAfter"
  | "onAddSubtodo"
  | "onToggleCollapse"
  | "onDiscardEmpty"
>;

/** What the list's own listeners do for the controls of its to-dos. */
type Handled = Omit<ItemControlsInput, "todos" | "onDragStart" | keyof PassedOn>;

export interface TodoListProps extends PassedOn, Handled {
  /** The root to-dos to draw; the shown tree while a search is active. */
  readonly todos: readonly Todo[];
  /** Present only while the search is open and its query is not blank. */
  readonly searchQuery?: string | undefined;
  readonly onAddTodo: () => void;
  readonly onMoveTodo: (id: number, parentId: number | null, index: number) => void;
}

type DrawItem = (todo: Todo) => VNode;

/**
 * Draws a to-do's block, handing back the element of the last draw while the to-do and the props
 * passed on stay the same: the list's draw then passes over it without comparing its props. The
 * function keeps its identity while the props passed on do.
 */
function useDrawItem(passed: Omit<TodoItemProps, "todo">): DrawItem {
  const last = useRef<{ passed: object; draw: DrawItem } | null>(null);
  if (!last.current || !sameValues(last.current.passed, passed)) {
    const items = new WeakMap<Todo, VNode>();
    const draw = (todo: Todo) => {
      let item = items.get(todo);
      if (!item) items.set(todo, (item = <TodoItem key={todo.id} {...passed} todo={todo} />));
      return item;
    };
    last.current = { passed, draw };
  }
  return last.current.draw;
}

/** The first `count` blocks of `todos`; drawn again only when one of the three changes. */
const TodoRows = memo(function TodoRows(props: { todos: readonly Todo[]; count: number; draw: DrawItem }) {
  const { todos, count, draw } = props;
  return <>{count < todos.length ? todos.slice(0, count).map(draw) : todos.map(draw)}</>;
});

/** What Tab can stop at in the list. */
const TAB_STOPS = "input, textarea, button, [tabindex]";

/** A card and the gap below it, for the room of the to-dos not drawn yet. */
const PENDING_ROW_PX = 48;

/** The scrolling body of the main window: the to-dos, the "New todo" row, the root Completed group. */
export function TodoList(props: TodoListProps) {
  const { todos, isShowingAllTodos, collapsedTodos, expandedCompleted, searchMatches, searchQuery } = props;
  const listRef = useRef<HTMLDivElement>(null);
  const newRowRef = useRef<HTMLButtonElement>(null);
  const [registry] = useState(() => new Map<number, HTMLElement>());
  const registerRef = useCallback(
    (key: number, element: HTMLElement | null) => {
      if (element) registry.set(key, element);
      else registry.delete(key);
    },
    [registry],
  );
  const rootGroupRef = useCallback(
    (element: HTMLElement | null) => registerRef(completedGroupKey(ROOT_COMPLETED_GROUP), element),
    [registerRef],
  );

  const layoutNow = layoutSignature(todos, collapsedTodos, expandedCompleted);
  const { handOver, adoptDrawn } = useLayoutAnimation(layoutNow, listRef, registry);
  const searching = searchQuery !== undefined || searchMatches !== undefined;
  const layout = rootLayout(todos, isShowingAllTodos, searching);
  // While the blocks stay the same and in order, a change within them goes to their own blocks.
  const [feed] = useState(() => new RootFeed());
  const [drawnActive, drawnCompleted] = feed.take([layout.active, layout.completed], layoutNow);
  useLayoutEffect(() => feed.flush());
  const { active, completed } = layout;
  const groupOpen = expandedCompleted.has(ROOT_COMPLETED_GROUP);
  const pendingRef = useRef<HTMLDivElement>(null);
  const { shown, drawRest } = useBlocksInSlices(
    active,
    adoptDrawn,
    { list: listRef, pending: pendingRef },
    (todo) => cardsOf(todo, collapsedTodos),
  );

  const startDrag = useTodoDrag({ listRef, newRowRef, registry, onMoveTodo: props.onMoveTodo, handOver });
  // A drop can land anywhere in the list: the blocks still to come are drawn first.
  const onDragStart = useCallback(
    (event: MouseEvent, todo: Todo) => {
      drawRest();
      startDrag(event, todo);
    },
    [drawRest, startDrag],
  );
  const controls = useItemControls({ ...props, onDragStart });

  const itemProps = {
    isShowingAllTodos,
    collapsedTodos,
    expandedCompleted,
    searchMatches,
    historyGen: props.historyGen,
    multilineTodos: props.multilineTodos,
    editMode: props.editMode,
    onUpdateText: props.onUpdateText,
    onUpdateFields: props.onUpdateFields,
    onDelete: props.onDelete,
    onAddAfter: props.onAddAfter,
    onAddRootAfter: props.onAddRootAfter,
    onAddSubtodo: props.onAddSubtodo,
    onToggleCollapse: props.onToggleCollapse,
    onDiscardEmpty: props.onDiscardEmpty,
    tagsClickable: props.onTagClick !== undefined,
    registerRef,
    feed,
  };
  const drawItem = useDrawItem(itemProps);

  const onKeyDown = (event: KeyboardEvent) => {
    controls.onKeyDown(event);
    if (keyName(event) === "Tab") return event.shiftKey ? tabBackPastPending(event) : tabPastDrawn(event);
    if (event.key !== "Enter" || event.ctrlKey || event.shiftKey || event.isComposing) return;
    if (todos.length === 0 && searchQuery === undefined) props.onAddTodo();
  };
  // Tab from the last field drawn goes on to the next to-do, not past the blocks still to come.
  const tabPastDrawn = (event: KeyboardEvent) => {
    const next = active[shown];
    if (!next || event.ctrlKey || event.altKey || event.metaKey) return;
    const fields = registry.get(active[shown - 1]?.id ?? Number.NaN)?.querySelectorAll(TODO_FIELD);
    if (!fields || fields[fields.length - 1] !== event.target) return;
    event.preventDefault();
    drawRest();
    setTimeout(() => focusTodoField(next.id), 0);
  };
  // Shift+Tab from the first field below the room of the blocks still to come goes back to the last
  // to-do's last field, not to the last one drawn.
  const tabBackPastPending = (event: KeyboardEvent) => {
    const last = active[active.length - 1];
    const list = listRef.current;
    const pending = list?.querySelector(".todo-rows-pending");
    if (!last || !list || !pending || event.ctrlKey || event.altKey || event.metaKey) return;
    const from = event.target as Node;
    if (!(pending.compareDocumentPosition(from) & Node.DOCUMENT_POSITION_FOLLOWING)) return;
    // Where the browser would go: the last stop before the focused element, which may be no stop itself.
    const before = [...list.querySelectorAll<HTMLElement>(TAB_STOPS)].findLast(
      (stop) => stop.tabIndex >= 0 && from.compareDocumentPosition(stop) & Node.DOCUMENT_POSITION_PRECEDING,
    );
    if (!before || !(pending.compareDocumentPosition(before) & Node.DOCUMENT_POSITION_PRECEDING)) return;
    event.preventDefault();
    drawRest();
    setTimeout(() => {
      const fields = registry.get(last.id)?.querySelectorAll<HTMLElement>(TODO_FIELD);
      fields?.[fields.length - 1]?.focus();
    }, 0);
  };

  let content;
  if (todos.length === 0 && searchQuery !== undefined) {
    content = (
      <div class="flex flex-1 flex-col items-center justify-center gap-1 px-6 text-center">
        <div class="text-sm font-medium text-zinc-300">No todos match</div>
        <div class="max-w-full text-xs break-all text-zinc-500">“{searchQuery}”</div>
      </div>
    );
  } else if (todos.length === 0) {
    content = <EmptyListView isShowingAllTodos={isShowingAllTodos} onAddTodo={props.onAddTodo} />;
  } else {
    content = (
      <>
        <TodoRows todos={drawnActive ?? active} count={shown} draw={drawItem} />
        {shown < active.length && (
          <div
            ref={pendingRef}
            class="todo-rows-pending"
            aria-hidden="true"
            style={{ height: `${pendingHeight(active.slice(shown), PENDING_ROW_PX)}px` }}
          />
        )}
        {!isShowingAllTodos && <NewTodoRow onAddTodo={props.onAddTodo} rowRef={newRowRef} />}
        {completed.length > 0 && (
          <CompletedGroupHeader
            count={completed.length}
            expanded={groupOpen}
            editMode={props.editMode}
            className="pt-1"
            wrapperRef={rootGroupRef}
          />
        )}
        {groupOpen && (
          <TodoRows todos={drawnCompleted ?? completed} count={completed.length} draw={drawItem} />
        )}
      </>
    );
  }

  return (
    <div
      id="todo-list"
      ref={listRef}
      class={`scroll-fade-y relative min-h-0 w-full flex-1 overflow-y-auto px-2 pt-2 pb-3 outline-none ${
        todos.length > 0 ? "todo-rows" : "flex flex-col"
      }`}
      tabIndex={-1}
      {...controls}
      onKeyDown={onKeyDown}
    >
      {content}
    </div>
  );
}
