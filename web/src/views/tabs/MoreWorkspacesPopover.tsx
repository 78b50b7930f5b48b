import { useRef } from "preact/hooks";
import type { RefObject } from "preact";
import type { WorkspaceList } from "../../store";
import { isContextMenuKey, menuAnchorFor } from "../common/contextMenuKey";
import { Icon } from "../common/icons";
import { useDismiss } from "../common/useDismiss";
import { useMenuKeys } from "../common/useMenuKeys";
import { ColorDot } from "./ColorDot";
import { DropMarker } from "./DropMarker";
import type { WorkspacePresence } from "./presence";
import { showWorkspaceMenu } from "./showWorkspaceMenu";
import { dropMarkerSide, useReorderDrag } from "./useReorderDrag";
import { WorkspaceMarker } from "./WorkspaceMarker";
import { workspaceMenuItems } from "./workspaceMenuItems";

/** An unpinned workspace as the popover lists it; `index` is its place in the full list. */
export interface UnpinnedEntry {
  readonly index: number;
  readonly name: string;
  readonly pinned: boolean | undefined;
  readonly color: string | undefined;
}

export interface MoreWorkspacesPopoverProps {
  readonly isOpen: boolean;
  readonly onClose: () => void;
  readonly unpinnedWorkspaces: readonly UnpinnedEntry[];
  readonly workspaces: WorkspaceList;
  readonly me: string | null;
  readonly syncing: boolean;
  readonly presence: WorkspacePresence;
  readonly currentWorkspaceIndex: number;
  readonly isShowingAllTodos: boolean;
  readonly onSelect: (index: number) => void;
  readonly onPin: (index: number) => void;
  readonly onRename: (index: number) => void;
  readonly onDelete: (index: number) => void;
  readonly onShare: (index: number) => void;
  readonly onAddWorkspace: () => void;
  readonly onReorder: (from: number, to: number) => void;
  /** The button that opens it: it takes the focus back when the popover closes. */
  readonly button?: RefObject<HTMLElement | null>;
}

export const CURRENT_PILL = "bg-accent/15 text-accent ring-1 ring-inset ring-accent/30";

export function MoreWorkspacesPopover(props: MoreWorkspacesPopoverProps) {
  const { isOpen, onClose } = props;
  const popover = useRef<HTMLDivElement>(null);
  useDismiss(isOpen, popover, onClose);
  useMenuKeys(isOpen, popover, props.button);
  const drag = useReorderDrag(props.onReorder);
  if (!isOpen) return null;

  const closing = (command: (index: number) => void, index: number) => () => {
    onClose();
    command(index);
  };
  const openMenu = (event: Event, index: number) => {
    event.preventDefault();
    const workspace = props.workspaces[index];
    if (!workspace) return;
    showWorkspaceMenu(
      workspaceMenuItems(workspace, props.me, {
        edit: closing(props.onRename, index),
        share: closing(props.onShare, index),
        remove: closing(props.onDelete, index),
        pin: { kind: "item", text: "Pin", action: closing(props.onPin, index) },
      }),
      menuAnchorFor(event, event.currentTarget as Element | null),
    );
  };

  return (
    <div
      ref={popover}
      class="popover absolute right-0 bottom-full z-30 mb-2 flex w-max max-w-[280px] min-w-[190px] flex-col p-1.5"
      onPointerLeave={drag.onPointerLeave}
    >
      {props.unpinnedWorkspaces.length > 0 && (
        <>
          <div class="px-2 pt-1 pb-1.5 text-[10px] font-semibold tracking-[0.05em] text-zinc-500 uppercase">
            More workspaces
          </div>
          <div class="flex flex-wrap gap-1">
            {props.unpinnedWorkspaces.map((entry) => {
              const workspace = props.workspaces[entry.index];
              const current = !props.isShowingAllTodos && entry.index === props.currentWorkspaceIndex;
              return (
                <button
                  key={entry.index}
                  type="button"
                  data-ws-index={entry.index}
                  aria-current={current ? "true" : undefined}
                  class={`workspace-pill relative flex h-7 max-w-[160px] cursor-grab items-center gap-1.5 rounded-full px-3 text-xs font-medium transition-colors duration-100 ${
                    current ? CURRENT_PILL : "text-zinc-300 hover:bg-fg/7 hover:text-zinc-50"
                  } ${drag.dragging ? "cursor-grabbing" : ""}`}
                  {...drag.item(entry.index)}
                  onClick={() => {
                    onClose();
                    props.onSelect(drag.clickIndex(entry.index));
                  }}
                  onContextMenu={(event) => openMenu(event, entry.index)}
                  onKeyDown={(event) => isContextMenuKey(event) && openMenu(event, entry.index)}
                >
                  {!current && <ColorDot color={entry.color} />}
                  <span class="min-w-0 truncate">{entry.name}</span>
                  {workspace && (
                    <WorkspaceMarker ws={workspace} presence={props.presence} syncing={props.syncing} />
                  )}
                  <DropMarker side={dropMarkerSide(drag.target, entry.index)} />
                </button>
              );
            })}
          </div>
          <div class="mx-0 my-1.5 h-px bg-fg/6" />
        </>
      )}
      <button
        type="button"
        class="flex h-8 items-center gap-2 rounded-lg px-2 text-[13px] text-zinc-300 transition-colors duration-100 hover:bg-fg/6 hover:text-zinc-50"
        onClick={props.onAddWorkspace}
      >
        <span class="flex size-5 items-center justify-center rounded-md bg-accent/15 text-accent">
          <Icon name="plus" size={14} />
        </span>
        New workspace
      </button>
    </div>
  );
}
