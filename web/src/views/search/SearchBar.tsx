import type { RefObject } from "preact";
import { CloseIcon } from "../todo/icons";

export interface SearchBarProps {
  readonly query: string;
  /** The number of matches, or undefined to show no count. */
  readonly matchCount?: number | undefined;
  readonly onChange: (query: string) => void;
  readonly onClose: () => void;
  readonly onEnter: () => void;
  /** The field, so the owner can focus it and select its text. */
  readonly inputRef?: RefObject<HTMLInputElement | null>;
}

function MagnifierIcon() {
  return (
    <svg
      width="16"
      height="16"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="2"
      stroke-linecap="round"
      aria-hidden="true"
    >
      <circle cx="11" cy="11" r="7" />
      <path d="M20 20l-3.5-3.5" />
    </svg>
  );
}

/** The main window's search field, between the title bar and the list. */
export function SearchBar({ query, matchCount, onChange, onClose, onEnter, inputRef }: SearchBarProps) {
  return (
    <div class="search-enter shrink-0 px-2 pt-1">
      <div class="flex h-9 items-center gap-2 rounded-xl border border-accent/40 bg-fg/4 pr-1 pl-3 text-zinc-500 ring-[3px] ring-accent/10">
        <MagnifierIcon />
        <input
          ref={inputRef}
          type="search"
          aria-label="Search todos"
          placeholder="Search todos, #tags, !!, @daily"
          value={query}
          class="search-field min-w-0 flex-1 bg-transparent text-sm text-zinc-100 outline-none placeholder:text-zinc-500 [&::-webkit-search-cancel-button]:hidden"
          onInput={(event) => onChange(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.isComposing) return;
            if (event.key === "Escape") {
              event.preventDefault();
              onClose();
            } else if (event.key === "Enter" || event.key === "ArrowDown") {
              event.preventDefault();
              onEnter();
            }
          }}
        />
        {matchCount !== undefined && (
          <span
            class={`shrink-0 text-[11px] tabular-nums ${matchCount === 0 ? "text-red-400" : "text-zinc-500"}`}
            aria-live="polite"
          >
            {matchCount} {matchCount === 1 ? "match" : "matches"}
          </span>
        )}
        <button
          type="button"
          title="Close search (Esc)"
          aria-label="Close search"
          class="flex size-7 shrink-0 items-center justify-center rounded-lg text-zinc-500 transition-colors hover:bg-fg/8 hover:text-zinc-200"
          onClick={onClose}
        >
          <CloseIcon size={14} />
        </button>
      </div>
    </div>
  );
}
