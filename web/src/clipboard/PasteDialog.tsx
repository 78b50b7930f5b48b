import { useLayoutEffect, useRef, useState } from "preact/hooks";
import type { Todo } from "../store/types";
import { Icon } from "../views/common/icons";
import { useModalFocus } from "../views/common/useModalFocus";
import { BUTTON, BUTTON_STYLES } from "../views/dialogs/ModalDialog";
import {
  addLabel,
  buildTodoTree,
  canIndent,
  canOutdent,
  flattenTodos,
  indentRow,
  outdentRow,
} from "./pasteRows";
import type { PasteRow } from "./pasteRows";
import { pasteMovedUp } from "./clipboardText";
import { pasteMovedUpNote } from "./notices";
import { useRowWindow } from "./useRowWindow";

export interface PasteDialogProps {
  readonly todos: readonly Todo[];
  readonly onConfirm: (todos: Todo[]) => void;
  readonly onCancel: () => void;
}

const keys = new WeakMap<readonly Todo[], number>();
let nextKey = 0;
const treeKey = (todos: readonly Todo[]) => {
  let key = keys.get(todos);
  if (key === undefined) keys.set(todos, (key = ++nextKey));
  return key;
};

/**
 * Shows the parsed lines for adjusting their nesting; of a long paste it draws the rows near the view.
 * A new tree starts it afresh, animations too.
 */
export function PasteDialog(props: PasteDialogProps) {
  return <PastePanel key={treeKey(props.todos)} {...props} />;
}

type IndentAction = "outdent" | "indent";

/** Its click is handled by the list: one listener for all the rows of a long paste. */
function IndentButton(props: { label: string; action: IndentAction; index: number; enabled: boolean }) {
  return (
    <button
      type="button"
      aria-label={props.label}
      title={props.label}
      disabled={!props.enabled}
      data-action={props.action}
      data-index={props.index}
      class="flex size-5 shrink-0 items-center justify-center rounded-md text-zinc-400 hover:bg-fg/8 hover:text-zinc-100 disabled:cursor-default disabled:opacity-30 disabled:hover:bg-transparent disabled:hover:text-zinc-400"
    >
      <Icon name={props.action === "indent" ? "chevronRight" : "chevronLeft"} size={14} />
    </button>
  );
}

/** The room of the rows not drawn. */
function RowSpace({ height }: { height: number }) {
  return height > 0 ? <li role="presentation" aria-hidden="true" style={{ height: `${height}px` }} /> : null;
}

/** One line of the paste, its place among them all told to assistive technology. */
function PasteRowItem({ rows, index }: { rows: readonly PasteRow[]; index: number }) {
  const row = rows[index];
  if (!row) return null;
  return (
    <li
      data-index={index}
      data-depth={row.depth}
      aria-posinset={index + 1}
      aria-setsize={rows.length}
      class="paste-row flex items-start gap-1 py-1 pr-3"
      style={{ paddingLeft: `${8 + 16 * row.depth}px` }}
    >
      <IndentButton
        label="Decrease indent"
        action="outdent"
        index={index}
        enabled={canOutdent(rows, index)}
      />
      <IndentButton label="Increase indent" action="indent" index={index} enabled={canIndent(rows, index)} />
      <span class="w-3 shrink-0 text-center text-accent" aria-hidden="true">
        {row.depth === 0 ? "•" : "◦"}
      </span>
      <span class="paste-text min-w-0 flex-1 break-words whitespace-pre-wrap text-zinc-100">{row.text}</span>
    </li>
  );
}

function PastePanel({ todos, onConfirm, onCancel }: PasteDialogProps) {
  const [rows, setRows] = useState<readonly PasteRow[]>(() => flattenTodos(todos));
  const movedUp = pasteMovedUp(todos);
  const confirmRef = useRef<HTMLButtonElement>(null);
  const pressedOnBackdrop = useRef(false);
  const panel = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLUListElement>(null);
  useModalFocus(panel, onCancel);
  const { start, end, before, after } = useRowWindow(box, rows);

  // Before the first paint, so an Escape or Enter pressed as the dialog appears already lands in it.
  useLayoutEffect(() => confirmRef.current?.focus(), []);

  return (
    <div
      class="backdrop-enter fixed inset-0 z-[2000] flex items-center justify-center rounded-[var(--radius-window)] bg-zinc-950/60 p-3 backdrop-blur-[3px]"
      onPointerDown={(event) => (pressedOnBackdrop.current = event.target === event.currentTarget)}
      onClick={(event) => {
        if (event.target === event.currentTarget && pressedOnBackdrop.current) onCancel();
        pressedOnBackdrop.current = false;
      }}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby="paste-dialog-title"
        tabIndex={-1}
        class="modal-enter surface flex max-h-full w-full flex-col rounded-2xl p-5 outline-none"
      >
        <div class="flex shrink-0 items-start gap-3">
          <div class="flex size-9 shrink-0 items-center justify-center rounded-xl border border-accent/25 bg-accent/15 text-accent">
            <Icon name="paste" size={18} />
          </div>
          <div class="min-w-0 flex-1 pt-0.5">
            <h2 id="paste-dialog-title" class="text-sm font-semibold text-zinc-100">
              Paste from clipboard
            </h2>
            <p class="mt-0.5 text-xs text-zinc-400">
              Adjust the nesting, then add them to the current workspace.
            </p>
            {movedUp > 0 && (
              <p class="paste-moved-up mt-1 text-xs text-zinc-300" role="status">
                {pasteMovedUpNote(movedUp)}
              </p>
            )}
          </div>
        </div>
        <ul
          ref={box}
          class="mt-4 min-h-0 flex-1 overflow-y-auto rounded-xl border border-fg/8 bg-fg/4 py-1.5 text-sm"
          onClick={(event) => {
            const button = (event.target as Element).closest<HTMLButtonElement>("button[data-action]");
            if (!button || button.disabled) return;
            const index = Number(button.dataset.index);
            const shift = button.dataset.action === "indent" ? indentRow : outdentRow;
            setRows((current) => shift(current, index));
          }}
        >
          <RowSpace height={before} />
          {rows.slice(start, end).map((row, at) => (
            <PasteRowItem key={row.id} rows={rows} index={start + at} />
          ))}
          <RowSpace height={after} />
        </ul>
        <div class="mt-5 flex shrink-0 justify-end gap-2">
          <button type="button" class={`${BUTTON} ${BUTTON_STYLES.secondary}`} onClick={onCancel}>
            Cancel
          </button>
          <button
            ref={confirmRef}
            type="button"
            class={`${BUTTON} ${BUTTON_STYLES.primary}`}
            onClick={() => onConfirm(buildTodoTree(rows))}
          >
            {addLabel(rows.length)}
          </button>
        </div>
      </div>
    </div>
  );
}
