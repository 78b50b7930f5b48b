import { memo } from "../common/memo";
import { useCallback, useContext, useRef, useState } from "preact/hooks";
import { workspaceColorVar } from "../../appearance";
import { completedGroupKey, countProgress, trailingDoneStart } from "../../store/tree";
import type { Todo } from "../../store/types";
import type { TodoFields } from "../../syntax/fields";
import { PRIORITY_COLORS } from "../../syntax/priority";
import { personColor } from "../../sync/personMarks";
import { PresenceContext, SharingContext } from "../../sync/presence";
import { AssigneeButton } from "./AssigneeButton";
import { assigneeState } from "./assignee";
import { decideBlur } from "./blurDecision";
import { checkTitle } from "./chipLabels";
import { CollapseButton } from "./CollapseButton";
import { CompletedGroupHeader } from "./CompletedGroupHeader";
import { Icon } from "../common/icons";
import { GripIcon } from "./icons";
import { itemControl } from "./itemControl";
import { decideTodoKey } from "./keyTable";
import { TodoChips } from "./TodoChips";
import { TodoPresence } from "./TodoPresence";
import { TodoTextField, fitTextArea } from "./TodoTextField";
import { todoIdOf } from "./todoIdOf";
import { useFedTodo, type TodoFeed } from "./useFedTodo";

export interface TodoItemProps {
  readonly todo: Todo;
  readonly isSubtodo?: boolean;
  readonly depth?: number;
  readonly parentId?: number | null;
  readonly isShowingAllTodos: boolean;
  readonly collapsedTodos: ReadonlySet<number>;
  readonly expandedCompleted: ReadonlySet<number>;
  /** Present only while a search is active. */
  readonly searchMatches?: ReadonlySet<number> | undefined;
  readonly historyGen: number;
  readonly multilineTodos: boolean;
  readonly editMode: boolean;
  /** False when the text was refused: the field then goes back to the stored text. */
  readonly onUpdateText: (id: number, text: string) => boolean | void;
  readonly onUpdateFields: (id: number, fields: TodoFields, historyKey?: string) => void;
  readonly onDelete: (id: number) => void;
  readonly onAddAfter: (id: number) => void;
  readonly onAddRootAfter: (id: number) => void;
  readonly onAddSubtodo: (id: number) => void;
  readonly onToggleCollapse: (id: number) => void;
  /** Absent while the "Remove empty todos" setting is off. */
  readonly onDiscardEmpty?: ((id: number, focusTargetId: number | null) => void) | undefined;
  /** Whether a click on a tag searches for it (the list handles the click). */
  readonly tagsClickable: boolean;
  readonly registerRef?: ((key: number, element: HTMLElement | null) => void) | undefined;
  /** A top-level block's: newer copies of its to-do that the list hands over without drawing. */
  readonly feed?: TodoFeed | undefined;
}

/**
 * The controls of the to-do carry `data-control` and the list's listeners act on them (see
 * useItemControls); only the text field has listeners of its own, for typing.
 */
function TodoItemView(given: TodoItemProps) {
  const fed = useFedTodo(given.feed, given.todo);
  const props = fed === given.todo ? given : { ...given, todo: fed };
  const { todo, isSubtodo = false, depth = 0, parentId = null, searchMatches } = props;
  const { isShowingAllTodos, collapsedTodos, expandedCompleted, editMode, registerRef } = props;
  const presence = useContext(PresenceContext);
  const sharing = useContext(SharingContext);
  const inputRef = useRef<HTMLInputElement>(null);
  const areaRef = useRef<HTMLTextAreaElement>(null);
  // Handlers run after later draws than the one that made them; they read the newest props here.
  const latest = useRef(props);
  latest.current = props;

  const id = todo.id;
  const collapsed = collapsedTodos.has(id);
  const hasChildren = todo.subtodos.length > 0;
  const searching = searchMatches !== undefined;
  const dimmed = searching && !searchMatches.has(id);
  const people = presence.get(id) ?? [];
  const assignee = assigneeState(todo, sharing);
  const multiline = props.multilineTodos && !todo.done;
  const accent = workspaceColorVar(todo.workspaceColor);

  const blockRef = useCallback(
    (element: HTMLElement | null) => registerRef?.(id, element),
    [id, registerRef],
  );
  const groupRef = useCallback(
    (element: HTMLElement | null) => registerRef?.(completedGroupKey(id), element),
    [id, registerRef],
  );

  // The field's handlers keep their identity, so a draw that changes nothing of the field passes it over.
  const [field] = useState(() => ({
    onInput: (value: string) => latest.current.onUpdateText(latest.current.todo.id, value) !== false,
    onKeyDown(event: KeyboardEvent) {
      const p = latest.current;
      const actions = decideTodoKey({
        key: event.key,
        ctrlKey: event.ctrlKey,
        shiftKey: event.shiftKey,
        // Chromium marks the Enter that ends a composition with key code 229.
        isComposing: event.isComposing || event.keyCode === 229,
        isShowingAllTodos: p.isShowingAllTodos,
        id: p.todo.id,
        parentId: p.parentId ?? null,
        storedText: p.todo.text,
        hasSubtodos: p.todo.subtodos.length > 0,
        hasTags: (p.todo.tags ?? []).length > 0,
        collapsed: p.collapsedTodos.has(p.todo.id),
      });
      if (!actions) return;
      event.preventDefault();
      for (const action of actions) {
        if (action.kind === "addAfter") p.onAddAfter(action.id);
        else if (action.kind === "addRootAfter") p.onAddRootAfter(action.id);
        else if (action.kind === "toggleCollapse") p.onToggleCollapse(action.id);
        else if (action.kind === "addSubtodo") p.onAddSubtodo(action.id);
        else p.onDelete(action.id);
      }
    },

    onBlur(event: FocusEvent) {
      const field = event.currentTarget as HTMLInputElement | HTMLTextAreaElement;
      // A field taken out of the page while focused (undo and redo swap it, a tick swaps its kind, a delete
      // removes it) blurs too; its ref is already cleared then. That blur must neither parse nor discard:
      // recording anything would empty the redo stack.
      if (field !== inputRef.current && field !== areaRef.current) return;
      const p = latest.current;
      const focusTargetId = todoIdOf(event.relatedTarget);
      const decision = decideBlur({
        value: field.value,
        todo: p.todo,
        canDiscard: p.onDiscardEmpty !== undefined,
        windowFocused: document.hasFocus(),
        focusTargetId,
      });
      if (decision.value !== field.value) {
        field.value = decision.value;
        if (field instanceof HTMLTextAreaElement) fitTextArea(field, true);
      }
      if (decision.fields) p.onUpdateFields(p.todo.id, decision.fields, `text:${p.todo.id}`);
      if (decision.discard) p.onDiscardEmpty?.(p.todo.id, focusTargetId);
    },
  }));

  const inlineCount = todo.done || searching ? todo.subtodos.length : trailingDoneStart(todo.subtodos);
  const groupOpen = expandedCompleted.has(id);
  const showHandle = editMode && !isShowingAllTodos && !searching;
  const childProps = { ...props, feed: undefined, isSubtodo: true, depth: depth + 1, parentId: id };
  const drawChild = (child: Todo) => <TodoItem key={child.id} {...childProps} todo={child} />;

  // The stylesheet's state classes (a ghost's fixed position, a dragged block's display) sit in a layer
  // below the utilities, so the utilities that would override them step aside in those states.
  const cardClasses = ["todo-card", "flex items-start gap-1 pr-1.5 [&:not(.dragging)]:relative"];
  if (todo.done) cardClasses.push("is-done");
  if (people.length > 0) cardClasses.push("has-presence");
  if (dimmed) cardClasses.push("opacity-50");
  const firstPerson = people[0];
  const checkClasses = ["check"];
  if (todo.done) checkClasses.push("is-done");
  if (todo.priority !== undefined) checkClasses.push("has-priority");

  return (
    <div
      ref={blockRef}
      class="todo-item flex-col gap-1.5 [&:not(.drag-hidden)]:flex"
      data-id={id}
      data-depth={depth}
      data-parent-id={parentId ?? undefined}
      data-is-subtodo={isSubtodo ? "true" : "false"}
    >
      <div
        class={cardClasses.join(" ")}
        data-todo-card="true"
        style={{
          "--accent": accent,
          "--person": firstPerson ? personColor(firstPerson.id) : undefined,
        }}
      >
        {todo.workspaceColor && accent && (
          <span class="todo-stripe pointer-events-none absolute top-2.5 bottom-2.5 left-0 w-[3px] rounded-full bg-accent" />
        )}
        <button
          type="button"
          class="check-btn shrink-0 rounded-full p-[9px]"
          role="checkbox"
          aria-checked={todo.done}
          title={checkTitle(todo)}
          {...itemControl("done")}
        >
          <span
            class={checkClasses.join(" ")}
            style={{ "--prio": todo.priority === undefined ? undefined : PRIORITY_COLORS[todo.priority] }}
          >
            <svg viewBox="0 0 12 12" width={11} height={11} aria-hidden="true">
              <path d="M2.2 6.4 4.8 9 9.8 3.4" pathLength={1} />
            </svg>
          </span>
        </button>
        <TodoTextField
          key={`${multiline ? "area" : "input"}-${props.historyGen}`}
          multiline={multiline}
          text={todo.text}
          done={todo.done}
          inputRef={inputRef}
          areaRef={areaRef}
          onInput={field.onInput}
          onKeyDown={field.onKeyDown}
          onBlur={field.onBlur}
        />
        {people.length > 0 && <TodoPresence people={people} />}
        <div class="todo-chips flex max-w-1/2 shrink-0 pt-2 empty:hidden">
          <TodoChips
            tags={todo.tags}
            priority={todo.priority}
            recur={todo.recur}
            done={todo.done}
            doneAt={todo.doneAt}
            tagsClickable={props.tagsClickable}
            priorityClickable
          />
        </div>
        {assignee.showButton && <AssigneeButton state={assignee} />}
        {hasChildren && (
          <CollapseButton collapsed={collapsed} progress={collapsed ? countProgress(todo.subtodos) : null} />
        )}
        <div
          class={`todo-actions absolute top-0 bottom-0 flex items-center gap-0.5 rounded-r-xl bg-linear-to-r from-transparent via-zinc-900/90 to-zinc-900 pr-1.5 pl-6 transition-all duration-200 ease-expo ${
            hasChildren ? "right-8" : "right-0"
          } ${editMode ? "translate-x-0 opacity-100" : "pointer-events-none translate-x-2 opacity-0"}`}
        >
          <button
            type="button"
            class="todo-action rounded-md p-1 text-zinc-500 hover:bg-red-500/10 hover:text-red-400"
            title="Delete todo"
            tabIndex={-1}
            {...itemControl("delete")}
          >
            <Icon name="bin" size={15} />
          </button>
          {showHandle && (
            <button
              type="button"
              class="todo-action cursor-grab rounded-md p-1 text-zinc-500 hover:bg-fg/6 hover:text-zinc-200"
              title="Drag to reorder"
              tabIndex={-1}
              {...itemControl("drag")}
            >
              <GripIcon size={15} />
            </button>
          )}
        </div>
      </div>
      {hasChildren && !collapsed && (
        <div class="subtodos ml-5 flex flex-col gap-1.5">
          {todo.subtodos.slice(0, inlineCount).map(drawChild)}
          {inlineCount < todo.subtodos.length && (
            <CompletedGroupHeader
              count={todo.subtodos.length - inlineCount}
              expanded={groupOpen}
              deleteLabel="Delete completed subtodos"
              editMode={editMode}
              wrapperRef={groupRef}
            />
          )}
          {groupOpen && todo.subtodos.slice(inlineCount).map(drawChild)}
        </div>
      )}
    </div>
  );
}

/** One to-do with its sub-to-dos; drawn again only when its inputs or the contexts it reads change. */
export const TodoItem = memo(TodoItemView);
