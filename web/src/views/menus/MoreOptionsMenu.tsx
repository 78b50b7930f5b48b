import { useRef } from "preact/hooks";
import type { RefObject } from "preact";
import { findTheme, storedThemeId } from "../../appearance";
import { formatShortcut } from "../common/formatShortcut";
import { Icon } from "../common/icons";
import type { IconName } from "../common/icons";
import type { Account, SyncStatus } from "../common/syncState";
import { useDismiss } from "../common/useDismiss";
import { useMenuKeys } from "../common/useMenuKeys";
import { accountRow } from "./accountRow";
import { MenuRow, MenuSeparator } from "./MenuRow";

export interface MoreOptionsMenuProps {
  readonly isOpen: boolean;
  readonly onClose: () => void;
  readonly onShowAllTodos: () => void;
  readonly isShowingAllTodos: boolean;
  readonly editMode: boolean;
  readonly onToggleEditMode: () => void;
  readonly multilineTodos: boolean;
  readonly moveCompletedToBottom: boolean;
  readonly removeEmptyTodos: boolean;
  readonly celebrations: boolean;
  readonly onToggleMultiline: () => void;
  readonly onToggleMoveCompletedToBottom: () => void;
  readonly onToggleRemoveEmptyTodos: () => void;
  readonly onToggleCelebrations: () => void;
  readonly onCopyToClipboard: () => void;
  readonly onPasteFromClipboard: () => void;
  readonly onExportTodos: () => void;
  readonly onImportTodos: () => void;
  readonly onShowThemes: () => void;
  /** What the desktop bound for quick add, e.g. "Super+Shift+Q", or that it has no way to. */
  readonly quickAddShortcut: string;
  readonly onEditQuickAddShortcut: () => void;
  readonly onShowShortcuts: () => void;
  readonly account: Account | null;
  readonly syncStatus: SyncStatus;
  readonly onSignIn: () => void;
  readonly onSignOut: () => void;
  /** The button that opens it: it takes the focus back when the menu closes. */
  readonly button?: RefObject<HTMLElement | null>;
}

const icon = (name: IconName) => <Icon name={name} size={16} />;

/**
 * The whole menu at its 32 px rows needs a window this tall; in a shorter one (the default is 500)
 * the rows and gaps close up so that every entry still shows without scrolling. Read as the menu
 * opens: the engine does not apply a stylesheet's height query anew when the window is resized.
 */
const FULL_MENU_WINDOW_PX = 560;

/** The popover behind the ⋯ button. The switches leave it open; every other entry closes it first. */
export function MoreOptionsMenu(props: MoreOptionsMenuProps) {
  const { isOpen, onClose } = props;
  const menu = useRef<HTMLDivElement>(null);
  useDismiss(isOpen, menu, onClose);
  useMenuKeys(isOpen, menu, props.button);
  if (!isOpen) return null;

  const closing = (action: () => void) => () => {
    onClose();
    action();
  };
  const account = accountRow(props.account, props.syncStatus);

  return (
    <div
      ref={menu}
      role="menu"
      aria-label="More options"
      data-compact={window.innerHeight < FULL_MENU_WINDOW_PX || undefined}
      class="popover absolute right-0 bottom-full z-30 mb-2 flex max-h-[calc(100vh-56px)] min-w-[230px] flex-col overflow-y-auto p-1"
    >
      <MenuRow
        icon={icon("palette")}
        label="Theme"
        shortcut={findTheme(storedThemeId()).name}
        onClick={closing(props.onShowThemes)}
      />
      <MenuSeparator />
      <MenuRow
        icon={icon("pencil")}
        label="Edit mode"
        shortcut="Ctrl+E"
        checked={props.editMode}
        onClick={closing(props.onToggleEditMode)}
      />
      <MenuRow
        icon={icon("lines")}
        label="Show all todos"
        checked={props.isShowingAllTodos}
        onClick={closing(props.onShowAllTodos)}
      />
      <MenuSeparator />
      <MenuRow
        icon={icon("wrap")}
        label="Multiline todos"
        checked={props.multilineTodos}
        onClick={props.onToggleMultiline}
      />
      <MenuRow
        icon={icon("arrowDown")}
        label="Move completed to bottom"
        checked={props.moveCompletedToBottom}
        onClick={props.onToggleMoveCompletedToBottom}
      />
      <MenuRow
        icon={icon("eraser")}
        label="Remove empty todos"
        checked={props.removeEmptyTodos}
        onClick={props.onToggleRemoveEmptyTodos}
      />
      <MenuRow
        icon={icon("sparkles")}
        label="Celebrations"
        checked={props.celebrations}
        onClick={props.onToggleCelebrations}
      />
      <MenuSeparator />
      <MenuRow icon={icon("copy")} label="Copy to clipboard" onClick={closing(props.onCopyToClipboard)} />
      <MenuRow
        icon={icon("paste")}
        label="Paste from clipboard"
        onClick={closing(props.onPasteFromClipboard)}
      />
      <MenuRow icon={icon("download")} label="Export todos" onClick={closing(props.onExportTodos)} />
      <MenuRow icon={icon("upload")} label="Import todos" onClick={closing(props.onImportTodos)} />
      <MenuSeparator />
      <MenuRow
        icon={icon("user")}
        label={account.label}
        shortcut={account.hint}
        onClick={closing(account.action === "signOut" ? props.onSignOut : props.onSignIn)}
      />
      <MenuSeparator />
      <MenuRow
        icon={icon("plus")}
        label="Quick add shortcut"
        shortcut={formatShortcut(props.quickAddShortcut).join("+")}
        onClick={closing(props.onEditQuickAddShortcut)}
      />
      <MenuRow
        icon={icon("keyboard")}
        label="Keyboard shortcuts"
        shortcut="F1"
        onClick={closing(props.onShowShortcuts)}
      />
    </div>
  );
}
