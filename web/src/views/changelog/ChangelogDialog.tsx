import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { loadReleaseNotes, shownEntries, type ReleaseEntry } from "../../updates";
import { Icon } from "../common/icons";
import { useModalFocus } from "../common/useModalFocus";
import { BUTTON, BUTTON_STYLES } from "../dialogs";

export interface ChangelogDialogProps {
  /** "What's new" since this version (the one that ran before the update); null for the whole changelog. */
  readonly sinceVersion: string | null;
  readonly onClose: () => void;
}

const LOAD_ERROR = "Could not load changelog.";

function Status({ text }: { readonly text: string }) {
  return <p class="px-1 text-xs text-zinc-400">{text}</p>;
}

function Entry({ entry, latest }: { readonly entry: ReleaseEntry; readonly latest: boolean }) {
  return (
    <li
      class={`flex items-baseline gap-3 rounded-xl px-2.5 py-2 ${latest ? "bg-accent/7" : "hover:bg-fg/4"}`}
    >
      <span
        class={`w-9 shrink-0 text-[10px] font-semibold tabular-nums ${latest ? "text-accent" : "text-zinc-500"}`}
      >
        v{entry.version}
      </span>
      <span class={`text-xs leading-relaxed ${latest ? "text-zinc-50" : "text-zinc-300"}`}>
        {entry.notes}
      </span>
    </li>
  );
}

/** The release notes: all of them, or after an update those newer than the version that ran before. */
export function ChangelogDialog({ sinceVersion, onClose }: ChangelogDialogProps) {
  const [entries, setEntries] = useState<ReleaseEntry[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const footerButton = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  // From the first draw, so an Escape pressed as the dialog appears closes it.
  useModalFocus(panel, onClose);
  useLayoutEffect(() => footerButton.current?.focus(), []);

  // The dialog mounts afresh at every opening: the notes are read, and the entrance animation runs, anew.
  useEffect(() => {
    let live = true;
    loadReleaseNotes().then(
      (loaded) => live && setEntries(loaded),
      () => live && setError(LOAD_ERROR),
    );
    return () => {
      live = false;
    };
  }, []);

  const whatsNew = sinceVersion !== null;
  const shown = entries && shownEntries(entries, sinceVersion);

  return (
    <div
      class="backdrop-enter fixed inset-0 z-[2000] flex items-center justify-center rounded-[var(--radius-window)] bg-zinc-950/60 p-3 backdrop-blur-[3px]"
      data-testid="changelog-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby="changelog-title"
        tabIndex={-1}
        class="modal-enter surface flex max-h-full w-full max-w-[420px] flex-col rounded-2xl p-5 outline-none"
      >
        <div class="mb-3 flex shrink-0 items-center gap-3">
          <div class="flex size-9 shrink-0 items-center justify-center rounded-xl border border-accent/25 bg-accent/15 text-accent">
            <Icon name="star" size={18} />
          </div>
          <h2 id="changelog-title" class="min-w-0 flex-1 text-sm font-semibold text-zinc-100">
            {whatsNew ? "What's new" : "Changelog"}
          </h2>
          <button
            type="button"
            title="Close"
            class="rounded-lg p-1 text-zinc-400 transition-colors hover:bg-fg/6 hover:text-zinc-200"
            onClick={onClose}
          >
            <Icon name="close" size={18} />
          </button>
        </div>
        {/* Focusable, so that the keyboard scrolls a list longer than its box. */}
        <div
          class="max-h-[260px] min-h-0 overflow-y-auto rounded-xl outline-none focus-visible:ring-2 focus-visible:ring-accent/40"
          data-testid="changelog-list"
          tabIndex={0}
          aria-label="Release notes"
        >
          {error !== null ? (
            <Status text={error} />
          ) : shown === null ? (
            <Status text="Loading…" />
          ) : shown.length === 0 ? (
            <Status text="No new changes." />
          ) : (
            <ul>
              {shown.map((entry, index) => (
                <Entry key={index} entry={entry} latest={index === 0} />
              ))}
            </ul>
          )}
        </div>
        <div class="mt-4 flex shrink-0 justify-end">
          <button
            ref={footerButton}
            type="button"
            class={`${BUTTON} ${BUTTON_STYLES[whatsNew ? "primary" : "secondary"]}`}
            onClick={onClose}
          >
            {whatsNew ? "Got it" : "Close"}
          </button>
        </div>
      </div>
    </div>
  );
}
