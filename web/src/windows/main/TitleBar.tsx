import { useRef } from "preact/hooks";
import { memo } from "../../views/common/memo";
import { useFitText } from "../../views/common/useFitText";
import { popupMenu } from "../../shell";
import { currentWindow } from "../../shell";
import { titleBarAnchor } from "./geometry";
import { ProgressRing } from "./ProgressRing";
import { titleBarMenu, type TitleBarMenuActions } from "./titleBarMenu";

export interface TitleBarProps extends Omit<TitleBarMenuActions, "onToggleCollapse"> {
  readonly isPinned: boolean;
  readonly isCollapsed: boolean;
  readonly updateAvailable: boolean;
  readonly isAutostart: boolean;
  readonly progress: { readonly done: number; readonly total: number };
  readonly editMode: boolean;
  readonly onToggleEditMode: () => void;
  /** The anchor: the pointer's relative x on a double-click, 1 from the menu. */
  readonly onToggleCollapse: (relativeX?: number) => void;
}

/** The smallest size the pill draws its title at, where the desktop's face is wider than the handwriting. */
const TITLE_MIN_PX = 10;

// A click on a button must neither start a drag nor collapse the window.
const swallow = {
  onMouseDown: (e: MouseEvent) => e.stopPropagation(),
  onDblClick: (e: MouseEvent) => e.stopPropagation(),
};

function PinIcon({ pinned }: { readonly pinned: boolean }) {
  return (
    <svg
      width="15"
      height="15"
      viewBox="0 0 24 24"
      aria-hidden="true"
      stroke-width="2"
      stroke-linejoin="round"
      stroke-linecap="round"
      style={{
        transform: `rotate(${pinned ? 45 : 15}deg)`,
        transition: "transform 0.45s var(--ease-bounce), fill 0.2s, stroke 0.2s",
        fill: pinned ? "var(--accent)" : "transparent",
        stroke: pinned ? "var(--accent)" : "rgb(var(--zinc-500))",
      }}
    >
      <path d="M9 3h6l-1 6 4 4H6l4-4zM12 13v8" />
    </svg>
  );
}

function CheckIcon() {
  return (
    <svg
      width="12"
      height="12"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="3"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      <path d="M5 12.5l4.5 4.5L19 7.5" />
    </svg>
  );
}

/** The 30 px row at the top of the main window; the whole window when collapsed. */
function TitleBarView(props: TitleBarProps) {
  const { isPinned, isCollapsed, progress, editMode } = props;
  const hasTodos = progress.total > 0;
  const title = useRef<HTMLSpanElement>(null);
  useFitText(title, isCollapsed, TITLE_MIN_PX);

  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || event.detail !== 1) return;
    currentWindow()
      .startDragging()
      .catch(() => {});
  };
  const onDblClick = (event: MouseEvent) => {
    const bar = event.currentTarget as HTMLElement;
    const rect = bar.getBoundingClientRect();
    props.onToggleCollapse(titleBarAnchor(event.clientX, rect.left, rect.width));
  };
  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    void popupMenu(
      titleBarMenu(props, { ...props, onToggleCollapse: () => props.onToggleCollapse(1) }),
    ).catch(() => {});
  };

  return (
    <div
      class="titlebar relative flex h-[30px] w-full shrink-0 items-center select-none"
      data-testid="title-bar"
      onMouseDown={onMouseDown}
      onDblClick={onDblClick}
      onContextMenu={onContextMenu}
    >
      {!isCollapsed && (
        <button
          type="button"
          class="flex size-[30px] shrink-0 items-center justify-center rounded-tl-[10px] transition-colors hover:bg-fg/6"
          title={isPinned ? "Unpin from top" : "Pin to top"}
          aria-pressed={isPinned}
          onClick={props.onTogglePin}
          {...swallow}
        >
          <PinIcon pinned={isPinned} />
        </button>
      )}
      <span
        ref={title}
        class={`min-w-0 flex-1 truncate text-[14px] font-bold text-zinc-50 ${isCollapsed ? "pl-2" : "pl-1"}`}
        style={{ fontFamily: "var(--font-title)" }}
      >
        tasklark
      </span>
      {!isCollapsed && (
        <div class="flex shrink-0 items-center gap-2 pr-2.5">
          {editMode && (
            <button
              type="button"
              title="Finish editing (Ctrl+E)"
              class="flex h-5 items-center gap-1 rounded-full bg-accent/15 px-2 text-[11px] font-semibold text-accent ring-1 ring-accent/40"
              onClick={props.onToggleEditMode}
              {...swallow}
            >
              <CheckIcon />
              Done
            </button>
          )}
          {hasTodos && <ProgressRing done={progress.done} total={progress.total} />}
          {props.updateAvailable && (
            <button
              type="button"
              title="Update application"
              class="mr-1.5 flex h-5 items-center gap-1.5 rounded-full bg-[rgb(251_191_36)] pr-2.5 pl-2 text-[11px] font-semibold text-black transition-colors hover:bg-[rgb(252_211_77)]"
              onClick={props.onUpdate}
              {...swallow}
            >
              <span class="update-dot size-1.5 rounded-full bg-black/70" aria-hidden="true" />
              Update
            </button>
          )}
        </div>
      )}
      {isCollapsed && hasTodos && (
        <div class="absolute right-2 bottom-[3px] left-2 h-[2px] overflow-hidden rounded-full bg-fg/10">
          <div
            class="h-full rounded-full bg-accent transition-[width] duration-500 ease-expo"
            style={{ width: `${(progress.done / progress.total) * 100}%` }}
          />
        </div>
      )}
    </div>
  );
}

/** Drawn again only when one of its values changes. */
export const TitleBar = memo(TitleBarView);
