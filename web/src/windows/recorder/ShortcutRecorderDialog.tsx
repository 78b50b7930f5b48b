import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { BUTTON, BUTTON_STYLES } from "../../views/dialogs/ModalDialog";
import { formatShortcut } from "../../views/common/formatShortcut";
import { useModalFocus } from "../../views/common/useModalFocus";
import { DEFAULT_QUICK_ADD_SHORTCUT } from "../quickadd/quickAddShortcut";
import { registerQuickAddShortcut } from "../quickadd/quickAddWindowShell";
import {
  INITIAL_RECORDER_STATE,
  recorderHint,
  recorderKeyDown,
  recorderKeyUp,
  shownCaps,
  takenMessage,
  type RecorderState,
} from "./recorderKeys";
import { restoreAfterClose } from "./restoreAfterClose";

export interface ShortcutRecorderDialogProps {
  /** The accelerator in force when the dialog opened. */
  readonly current: string;
  /** What the desktop bound for it, in its own words (a portal may choose another key). */
  readonly bound?: string | null;
  /** Registers and keeps the accelerator; answers whether it worked. */
  readonly onSave: (accelerator: string) => Promise<boolean>;
  readonly onClose: () => void;
}

function KeyCaps({ caps, dimmed }: { caps: readonly string[]; dimmed: boolean }) {
  return (
    <div class={`recorder-caps flex items-center justify-center gap-1.5 ${dimmed ? "opacity-50" : ""}`}>
      {caps.map((cap, i) => (
        <kbd
          key={`${i}-${cap}`}
          class="inline-flex h-8 min-w-[34px] items-center justify-center rounded-lg border-b-[3px] border-zinc-950 bg-zinc-800 px-2 font-sans text-sm font-semibold text-zinc-100"
        >
          {cap}
        </kbd>
      ))}
    </div>
  );
}

export function ShortcutRecorderDialog({
  current,
  bound = null,
  onSave,
  onClose,
}: ShortcutRecorderDialogProps) {
  const [state, setState] = useState<RecorderState>(INITIAL_RECORDER_STATE);
  const latest = useRef(state);
  latest.current = state;
  const runningSave = useRef<Promise<boolean> | null>(null);
  const handlers = useRef({ onSave, onClose });
  handlers.current = { onSave, onClose };
  // Its own key handler takes Tab and Escape with every other key; this keeps the focus in it.
  const panel = useRef<HTMLDivElement>(null);
  useModalFocus(panel);

  // What to put back is what was in force at opening, even when a save changes `current` meanwhile.
  const [openedWith] = useState(current);

  // The old shortcut must not fire while keys are recorded; it comes back when the dialog goes.
  useEffect(() => {
    void registerQuickAddShortcut(null);
    return () => void restoreAfterClose(runningSave.current, openedWith, registerQuickAddShortcut);
  }, [openedWith]);

  const saveShortcut = async (accelerator: string) => {
    setState((s) => ({ ...s, saving: true, error: null }));
    const run = handlers.current.onSave(accelerator);
    runningSave.current = run;
    const ok = await run.catch(() => false);
    if (ok) {
      handlers.current.onClose();
      return;
    }
    setState((s) => ({ ...s, saving: false, error: takenMessage(accelerator) }));
  };
  const save = useRef(saveShortcut);
  save.current = saveShortcut;

  // Listening from the first draw: keys pressed as the dialog appears are recorded, not taken by the
  // main window's own keys.
  useLayoutEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      const { state: next, effect } = recorderKeyDown(latest.current, event);
      latest.current = next;
      setState(next);
      if (effect?.kind === "close") handlers.current.onClose();
      else if (effect?.kind === "save") void save.current(effect.accelerator);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      setState((s) => recorderKeyUp(s, event));
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("keyup", onKeyUp, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("keyup", onKeyUp, true);
    };
  }, []);

  const { caps, dimmed } = shownCaps(state, current, bound);
  const recorded = state.recorded;
  const canSave = recorded !== null && recorded !== current && !state.saving;

  return (
    <div
      class="backdrop-enter fixed inset-0 z-[2000] flex items-center justify-center rounded-[var(--radius-window)] bg-zinc-950/60 p-3 backdrop-blur-[3px]"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby="recorder-title"
        tabIndex={-1}
        class="shortcut-recorder modal-enter surface w-full max-w-[340px] rounded-2xl p-5 outline-none"
      >
        <h2 id="recorder-title" class="text-sm font-semibold text-zinc-100">
          Quick add shortcut
        </h2>
        <p class="mt-1 text-xs text-zinc-400">Press the keys you want to use to add a todo from anywhere.</p>
        <div
          class={`recorder-box mt-4 rounded-xl border border-dashed px-3 py-4 text-center ${
            recorded !== null ? "border-accent/60 bg-accent/10" : "border-fg/15 bg-fg/4"
          }`}
        >
          <KeyCaps caps={caps} dimmed={dimmed} />
          <div class="recorder-hint mt-2 text-[11px] text-zinc-500">{recorderHint(state)}</div>
        </div>
        {state.error !== null && <p class="recorder-error mt-3 text-xs text-red-400">{state.error}</p>}
        <div class="mt-5 flex items-center justify-end gap-2">
          {current !== DEFAULT_QUICK_ADD_SHORTCUT && (
            <button
              type="button"
              class={`${BUTTON} ${BUTTON_STYLES.secondary} mr-auto px-3`}
              disabled={state.saving}
              onClick={() => void saveShortcut(DEFAULT_QUICK_ADD_SHORTCUT)}
            >
              {`Reset to ${formatShortcut(DEFAULT_QUICK_ADD_SHORTCUT).join("+")}`}
            </button>
          )}
          <button type="button" class={`${BUTTON} ${BUTTON_STYLES.secondary}`} onClick={onClose}>
            Cancel
          </button>
          <button
            type="button"
            class={`${BUTTON} ${BUTTON_STYLES.primary} disabled:opacity-40`}
            disabled={!canSave}
            onClick={() => recorded !== null && void saveShortcut(recorded)}
          >
            Save
          </button>
        </div>
      </div>
    </div>
  );
}
