import { memo } from "../common/memo";
import { useEffect, useRef, useState } from "preact/hooks";
import { isPinned } from "../../store";
import type { Workspace, WorkspaceList } from "../../store";
import { isContextMenuKey, menuAnchorFor } from "../common/contextMenuKey";
import { Icon } from "../common/icons";
import { sameValues } from "../common/stableProps";
import { MoreOptionsMenu } from "../menus/MoreOptionsMenu";
import type { MoreOptionsMenuProps } from "../menus/MoreOptionsMenu";
import { ColorDot } from "./ColorDot";
import { DropMarker } from "./DropMarker";
import { scrollToKeepInView } from "../common/keepInView";
import { CURRENT_PILL, MoreWorkspacesPopover } from "./MoreWorkspacesPopover";
import type { UnpinnedEntry } from "./MoreWorkspacesPopover";
import type { WorkspacePresence } from "./presence";
import { showWorkspaceMenu } from "./showWorkspaceMenu";
import { useTabIndicator } from "./useTabIndicator";
import { dropMarkerSide, useReorderDrag } from "./useReorderDrag";
import { WorkspaceMarker } from "./WorkspaceMarker";
import { workspaceMenuItems } from "./workspaceMenuItems";

export interface WorkspaceTabBarProps extends Omit<MoreOptionsMenuProps, "isOpen" | "onClose" | "button"> {
  readonly workspaces: WorkspaceList;
  readonly currentWorkspaceIndex: number;
  readonly isTabRowCollapsed: boolean;
  readonly onSwitchWorkspace: (index: number) => void;
  readonly onRenameWorkspace: (index: number) => void;
  readonly onToggleTabRow: () => void;
  /** The name prompt; it runs `afterCreate` on the next turn once the workspace exists. */
  readonly onAddWorkspace: (afterCreate: () => void) => void;
  readonly onDeleteWorkspace: (index: number) => void;
  readonly onPinWorkspace: (index: number) => void;
  readonly onUnpinWorkspace: (index: number) => void;
  readonly onReorderWorkspaces: (from: number, to: number) => void;
  readonly onShareWorkspace: (index: number) => void;
  readonly presence: WorkspacePresence;
  readonly ellipsisOpen: boolean;
  readonly onEllipsisToggle: () => void;
  readonly onEllipsisClose: () => void;
}

/** Space kept free beside the current tab when the strip scrolls to it. */
const TAB_VIEW_MARGIN_PX = 24;

const ROUND_BUTTON =
  "flex size-7 shrink-0 items-center justify-center rounded-full transition-colors duration-150";
const roundButtonState = (open: boolean) =>
  open ? "bg-fg/8 text-zinc-100" : "text-zinc-500 hover:bg-fg/6 hover:text-zinc-200";

/** The last row of the expanded main window: workspace tabs, the other workspaces, and the ⋯ menu. */
function WorkspaceTabBarView(props: WorkspaceTabBarProps) {
  const {
    workspaces,
    currentWorkspaceIndex,
    isShowingAllTodos,
    isTabRowCollapsed,
    onSwitchWorkspace,
    onRenameWorkspace,
    onToggleTabRow,
    onAddWorkspace,
    onDeleteWorkspace,
    onPinWorkspace,
    onUnpinWorkspace,
    onReorderWorkspaces,
    onShareWorkspace,
    presence,
    ellipsisOpen,
    onEllipsisToggle,
    onEllipsisClose,
    ...menuProps
  } = props;
  const me = props.account?.id ?? null;
  const syncing = props.syncStatus === "online";

  const [popoverOpen, setPopoverOpen] = useState(false);
  const strip = useRef<HTMLDivElement>(null);
  const ellipsisButton = useRef<HTMLButtonElement>(null);
  const moreButton = useRef<HTMLButtonElement>(null);
  const tabElements = useRef(new Map<number, HTMLElement>());
  const drag = useReorderDrag(onReorderWorkspaces);
  const closeMenu = useRef(onEllipsisClose);
  closeMenu.current = onEllipsisClose;

  const current: Workspace | undefined = workspaces[currentWorkspaceIndex];
  const hasCurrentTab =
    !isShowingAllTodos && current !== undefined && isPinned(current) && !isTabRowCollapsed;
  const currentUnpinned = !isShowingAllTodos && current !== undefined && !isPinned(current);
  const indicator = useTabIndicator(tabElements, hasCurrentTab ? currentWorkspaceIndex : null);

  // The two popovers are never open together: each one's button stops its click, so neither would
  // see the other open as an outside click.
  const openPopover = () => {
    closeMenu.current();
    setPopoverOpen(true);
  };
  useEffect(() => {
    if (ellipsisOpen) setPopoverOpen(false);
  }, [ellipsisOpen]);

  useEffect(() => {
    const element = hasCurrentTab ? tabElements.current.get(currentWorkspaceIndex) : undefined;
    const view = strip.current;
    if (!element || !view) return;
    const left = scrollToKeepInView(
      {
        start: element.offsetLeft,
        end: element.offsetLeft + element.offsetWidth,
        scroll: view.scrollLeft,
        visible: view.clientWidth,
      },
      { before: TAB_VIEW_MARGIN_PX, after: TAB_VIEW_MARGIN_PX },
    );
    if (left !== null) view.scrollTo({ left, behavior: "smooth" });
  }, [currentWorkspaceIndex, hasCurrentTab, isTabRowCollapsed]);

  const tabMenu = (event: Event, index: number, workspace: Workspace) => {
    event.preventDefault();
    showWorkspaceMenu(
      workspaceMenuItems(workspace, me, {
        edit: () => onRenameWorkspace(index),
        share: () => onShareWorkspace(index),
        remove: () => onDeleteWorkspace(index),
        pin: { kind: "item", text: "Unpin", action: () => onUnpinWorkspace(index) },
      }),
      menuAnchorFor(event, event.currentTarget as Element | null),
    );
  };

  const ellipsis = (
    <div class="relative shrink-0">
      <button
        type="button"
        ref={ellipsisButton}
        id="ellipsis-menu-btn"
        title="More options"
        aria-haspopup="menu"
        aria-expanded={ellipsisOpen}
        class={`${ROUND_BUTTON} ${roundButtonState(ellipsisOpen)}`}
        onClick={(event) => {
          event.stopPropagation();
          setPopoverOpen(false);
          onEllipsisToggle();
        }}
      >
        <Icon name="dots" size={18} />
      </button>
      <MoreOptionsMenu
        {...menuProps}
        isShowingAllTodos={isShowingAllTodos}
        isOpen={ellipsisOpen}
        onClose={onEllipsisClose}
        button={ellipsisButton}
      />
    </div>
  );

  const handle = (
    <button
      type="button"
      class="tab-row-handle group absolute -top-[9px] left-1/2 z-10 flex h-[17px] w-9 -translate-x-1/2 items-center justify-center rounded-full border border-fg/8 bg-[var(--surface)] text-zinc-500 transition-colors duration-150 hover:border-fg/16 hover:text-zinc-100"
      title={isTabRowCollapsed ? "Expand workspaces" : "Collapse workspaces"}
      aria-expanded={!isTabRowCollapsed}
      onClick={onToggleTabRow}
    >
      <Icon
        name="chevronDown"
        size={16}
        class={`transition-transform duration-[350ms] ease-bounce ${isTabRowCollapsed ? "rotate-180" : ""}`}
      />
    </button>
  );

  if (isTabRowCollapsed) {
    return (
      <div class="workspace-tab-bar relative flex w-full shrink-0 items-center gap-1 border-t border-fg/6 p-1.5">
        {handle}
        <button
          type="button"
          title="Show workspaces"
          class="flex h-7 max-w-[45%] min-w-0 items-center gap-1.5 rounded-full px-2.5 text-xs text-zinc-300 transition-colors duration-150 hover:bg-fg/6"
          onClick={onToggleTabRow}
        >
          <span class="size-1.5 shrink-0 rounded-full bg-accent" aria-hidden />
          <span class="min-w-0 truncate">{isShowingAllTodos ? "All todos" : (current?.name ?? "")}</span>
          {!isShowingAllTodos && current && (
            <span class="presence-small flex shrink-0">
              <WorkspaceMarker ws={current} presence={presence} syncing={syncing} />
            </span>
          )}
        </button>
        <div class="ml-auto flex">{ellipsis}</div>
      </div>
    );
  }

  const unpinned: UnpinnedEntry[] = workspaces.flatMap((workspace, index) =>
    isPinned(workspace)
      ? []
      : [{ index, name: workspace.name, pinned: workspace.pinned, color: workspace.color }],
  );

  return (
    <div class="workspace-tab-bar relative flex w-full shrink-0 items-center gap-1 border-t border-fg/6 p-1.5">
      {handle}
      {/* Padding taken back by a margin: the drop markers beside the end tabs and the focus ring around
          a tab stay inside the scroll box, which clips both ways. */}
      <div
        ref={strip}
        role="tablist"
        class="tab-strip no-scrollbar scroll-fade-x relative -mx-[5px] -my-1 flex min-w-0 flex-1 items-center gap-1 overflow-x-auto px-[5px] py-1"
        onWheel={(event) => {
          if (strip.current) strip.current.scrollLeft += event.deltaY;
        }}
        onPointerLeave={drag.onPointerLeave}
      >
        {indicator && (
          <div
            class="tab-indicator pointer-events-none absolute top-1 h-7 rounded-full bg-accent/15 ring-1 ring-accent/30 ring-inset"
            style={{
              left: `${indicator.left}px`,
              width: `${indicator.width}px`,
              opacity: indicator.visible ? 1 : 0,
            }}
            aria-hidden
          />
        )}
        {workspaces.map((workspace, index) => {
          if (!isPinned(workspace)) return null;
          const isCurrent = hasCurrentTab && index === currentWorkspaceIndex;
          return (
            <button
              key={index}
              type="button"
              role="tab"
              aria-selected={isCurrent}
              data-ws-index={index}
              ref={(element: HTMLButtonElement | null) => {
                if (element) tabElements.current.set(index, element);
                else tabElements.current.delete(index);
              }}
              title="Double click to edit"
              class={`tab relative flex h-7 shrink-0 items-center gap-1.5 rounded-full px-3 text-xs font-medium whitespace-nowrap transition-colors duration-150 ${
                drag.dragging ? "cursor-grabbing" : "cursor-grab"
              } ${isCurrent ? "text-accent" : "text-zinc-400 hover:bg-fg/6 hover:text-zinc-100"}`}
              {...drag.item(index)}
              onClick={() => onSwitchWorkspace(drag.clickIndex(index))}
              onDblClick={() => onRenameWorkspace(index)}
              onContextMenu={(event) => tabMenu(event, index, workspace)}
              onKeyDown={(event) => isContextMenuKey(event) && tabMenu(event, index, workspace)}
            >
              {!isCurrent && <ColorDot color={workspace.color} />}
              <span>{workspace.name}</span>
              <WorkspaceMarker ws={workspace} presence={presence} syncing={syncing} />
              <DropMarker side={dropMarkerSide(drag.target, index)} />
            </button>
          );
        })}
      </div>
      <div class="relative shrink-0">
        <button
          ref={moreButton}
          type="button"
          title="More workspaces"
          aria-haspopup="menu"
          aria-expanded={popoverOpen}
          class={
            currentUnpinned
              ? `flex h-7 max-w-[140px] items-center gap-0.5 rounded-full pr-2 pl-3 text-xs font-medium ${CURRENT_PILL}`
              : `${ROUND_BUTTON} ${roundButtonState(popoverOpen)}`
          }
          onClick={(event) => {
            event.stopPropagation();
            if (popoverOpen) setPopoverOpen(false);
            else openPopover();
          }}
        >
          {currentUnpinned && <span class="min-w-0 truncate">{current.name}</span>}
          <Icon
            name="caret"
            size={16}
            class={`shrink-0 transition-transform duration-200 ${popoverOpen ? "rotate-180" : ""}`}
          />
        </button>
        <MoreWorkspacesPopover
          isOpen={popoverOpen}
          onClose={() => setPopoverOpen(false)}
          unpinnedWorkspaces={unpinned}
          workspaces={workspaces}
          me={me}
          syncing={syncing}
          presence={presence}
          currentWorkspaceIndex={currentWorkspaceIndex}
          isShowingAllTodos={isShowingAllTodos}
          onSelect={onSwitchWorkspace}
          onPin={onPinWorkspace}
          onRename={onRenameWorkspace}
          onDelete={onDeleteWorkspace}
          onShare={onShareWorkspace}
          onAddWorkspace={() => onAddWorkspace(openPopover)}
          onReorder={onReorderWorkspaces}
          button={moreButton}
        />
      </div>
      {ellipsis}
    </div>
  );
}

/**
 * The row reads a workspace's own fields, not its to-dos, except for the places of the people in a
 * shared one: an edit in a to-do that is not shared leaves it as it was.
 */
export function sameTabRow(a: WorkspaceList, b: WorkspaceList): boolean {
  return a === b || (a.length === b.length && a.every((workspace, i) => sameTab(workspace, b[i])));
}

function sameTab(a: Workspace, b: Workspace | undefined): boolean {
  if (a === b) return true;
  if (!b || a.shared || b.shared) return false;
  return sameValues(a, b, (key, x, y) => key === "todos" || Object.is(x, y));
}

function sameProps(a: WorkspaceTabBarProps, b: WorkspaceTabBarProps): boolean {
  return sameValues(a, b, (key, x, y) =>
    key === "workspaces" ? sameTabRow(a.workspaces, b.workspaces) : Object.is(x, y),
  );
}

export const WorkspaceTabBar = memo(WorkspaceTabBarView, sameProps);
