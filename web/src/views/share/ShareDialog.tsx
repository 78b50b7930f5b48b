import { useEffect, useRef, useState } from "preact/hooks";
import type { Workspace } from "../../store/types";
import { describeSyncError } from "../../sync/describeSyncError";
import type { Directory } from "../../sync/useSyncTypes";
import { Icon } from "../common/icons";
import { useModalFocus } from "../common/useModalFocus";
import type { SyncStatus } from "../common/syncState";
import { BUTTON, BUTTON_STYLES } from "../dialogs";
import { PersonBadge } from "./PersonBadge";
import {
  emptyListText,
  initialPicks,
  isOwnerView,
  isUnchanged,
  ownerList,
  personName,
  shareTexts,
  togglePick,
} from "./shareModel";

export interface ShareDialogProps {
  readonly workspace: Workspace;
  /** The signed-in user's id. */
  readonly me: string;
  readonly directory: Directory;
  readonly status: SyncStatus;
  readonly onSave: (members: readonly string[]) => Promise<unknown>;
  readonly onStopSharing: () => Promise<unknown>;
  readonly onLeave: () => Promise<unknown>;
  readonly onClose: () => void;
}

const SEARCH_FOCUS_DELAY_MS = 50;
const TITLE_ID = "share-dialog-title";

/** Sharing a workspace, changing its members (the owner), or seeing them and leaving (the others). */
export function ShareDialog(props: ShareDialogProps) {
  const { workspace, me, directory, status, onClose } = props;
  const owner = isOwnerView(workspace, me);
  const texts = shareTexts(workspace, me, directory);
  const [picked, setPicked] = useState(() => initialPicks(workspace, me));
  const [search, setSearch] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const searchField = useRef<HTMLInputElement>(null);
  const pressedOnBackdrop = useRef(false);
  const panel = useRef<HTMLDivElement>(null);
  // An answer that comes after the dialog went must not set its state.
  const mounted = useRef(true);
  useEffect(() => () => void (mounted.current = false), []);

  useEffect(() => {
    if (!owner) return;
    const timer = setTimeout(() => searchField.current?.focus(), SEARCH_FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
    // Only on opening: a view that changes later does not take the focus.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const run = (action: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    action().then(
      () => {
        if (mounted.current) onClose();
      },
      (failure: unknown) => {
        if (!mounted.current) return;
        setError(describeSyncError(failure));
        setBusy(false);
      },
    );
  };
  const close = () => {
    if (!busy) onClose();
  };
  useModalFocus(panel, close);

  const people = owner ? ownerList(workspace, me, directory, search) : [];
  const primaryDisabled =
    busy || (workspace.shared ? isUnchanged(workspace, me, picked) : picked.length === 0);
  const left = texts.left;

  return (
    <div
      class="backdrop-enter fixed inset-0 z-[2000] flex items-center justify-center rounded-[var(--radius-window)] bg-zinc-950/60 p-3 backdrop-blur-[3px]"
      onPointerDown={(event) => (pressedOnBackdrop.current = event.target === event.currentTarget)}
      onClick={(event) => {
        if (event.target === event.currentTarget && pressedOnBackdrop.current) close();
        pressedOnBackdrop.current = false;
      }}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-labelledby={TITLE_ID}
        tabIndex={-1}
        class="share-dialog modal-enter surface flex max-h-full w-full max-w-[340px] flex-col rounded-2xl p-5 outline-none"
      >
        <div class="flex items-start gap-3">
          <div class="flex size-9 shrink-0 items-center justify-center rounded-xl border border-accent/25 bg-accent/15 text-accent">
            <Icon name="people" size={18} />
          </div>
          <div class="min-w-0 flex-1 pt-0.5">
            <h2 id={TITLE_ID} class="text-sm font-semibold break-words text-zinc-100">
              {texts.title}
            </h2>
            <p class="mt-0.5 text-xs break-words text-zinc-400">{texts.subtitle}</p>
          </div>
        </div>
        {owner ? (
          <>
            <input
              ref={searchField}
              type="search"
              placeholder="Search people"
              value={search}
              onInput={(event) => setSearch(event.currentTarget.value)}
              class="mt-4 h-9 w-full shrink-0 rounded-xl border border-fg/10 bg-fg/4 px-3 text-sm text-zinc-100 outline-none placeholder:text-zinc-500 focus:border-accent/60 focus:ring-[3px] focus:ring-accent/15"
            />
            <ul class="share-people mt-2 max-h-[220px] min-h-0 overflow-y-auto" aria-label="People">
              {people.length === 0 ? (
                <li class="share-empty flex h-9 items-center px-2 text-xs text-zinc-500">
                  {emptyListText(directory, status, me)}
                </li>
              ) : (
                people.map((person) => (
                  <li key={person.id}>
                    <label class="flex h-9 cursor-pointer items-center gap-2.5 rounded-lg px-2 hover:bg-fg/5">
                      <PersonBadge name={person.name} />
                      <span class="share-name min-w-0 flex-1 truncate text-sm text-zinc-200">
                        {person.name}
                      </span>
                      <input
                        type="checkbox"
                        class="check-box shrink-0"
                        checked={picked.includes(person.id)}
                        disabled={busy}
                        onChange={() => setPicked((current) => togglePick(current, person.id))}
                      />
                    </label>
                  </li>
                ))
              )}
            </ul>
          </>
        ) : (
          <ul class="share-members mt-4 max-h-[220px] min-h-0 overflow-y-auto" aria-label="Members">
            {(workspace.shared?.members ?? []).map((id) => {
              const name = personName(id, directory);
              return (
                <li key={id} class="flex h-9 items-center gap-2.5 px-2">
                  <PersonBadge name={name} />
                  <span class="min-w-0 flex-1 truncate text-sm text-zinc-200">
                    {id === me ? `${name} (you)` : name}
                  </span>
                  {id === workspace.shared?.owner && (
                    <span class="shrink-0 text-xs text-zinc-500">Owner</span>
                  )}
                </li>
              );
            })}
          </ul>
        )}
        {error !== null && (
          <p class="share-error mt-2 text-xs break-words text-red-400" role="alert">
            {error}
          </p>
        )}
        <div class="mt-5 flex shrink-0 items-center justify-end gap-2">
          {left && (
            <button
              type="button"
              class={`${BUTTON} mr-auto px-2 whitespace-nowrap text-red-400 hover:bg-red-500/10 disabled:opacity-50`}
              title={left.title}
              disabled={busy}
              onClick={() => run(left.action === "stop" ? props.onStopSharing : props.onLeave)}
            >
              {left.label}
            </button>
          )}
          <button
            type="button"
            class={`${BUTTON} ${BUTTON_STYLES.secondary} disabled:opacity-50`}
            disabled={busy}
            onClick={onClose}
          >
            {texts.close}
          </button>
          {texts.primary !== null && (
            <button
              type="button"
              class={`${BUTTON} ${BUTTON_STYLES.primary} disabled:opacity-50`}
              disabled={primaryDisabled}
              onClick={() => run(() => props.onSave(picked))}
            >
              {busy ? "Saving…" : texts.primary}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
