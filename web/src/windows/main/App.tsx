import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { THEME_ACCENT, workspaceAccent } from "../../appearance";
import { countProgress, TodoStore, useTodoStore } from "../../store";
import type { Todo } from "../../store";
import { isSearchActive, visibleTodos } from "../../syntax/search";
import { PresenceContext, SharingContext } from "../../sync/presence";
import { useSync as useEngineSync } from "../../sync/engine/useSync";
import type { UseSync } from "../../sync/useSyncTypes";
import { ModalDialog } from "../../views/dialogs";
import type { ModalConfig } from "../../views/dialogs";
import { TodoList } from "../../views/list/TodoList";
import { useKeptWhileSame, useStableProps } from "../../views/common/stableProps";
import { useStoredSettings } from "../../views/menus";
import { SearchBar } from "../../views/search";
import { ShareDialog } from "../../views/share";
import { WorkspaceTabBar } from "../../views/tabs";
import { showThemesWindow } from "../themes/themesWindowShell";
import {
  ImportFileInput,
  PasteDialog,
  chooseImportFile,
  confirmPastedTodos,
  copyTodosToClipboard,
  exportWorkspaces,
  pasteTodosFromClipboard,
} from "../../clipboard";
import type { ClipboardContext } from "../../clipboard";
import { ChangelogDialog } from "../../views/changelog";
import { useQuickAddListener, useQuickAddShortcut } from "../quickadd/useQuickAdd";
import { ShortcutRecorderDialog } from "../recorder";
import { showShortcutsWindow } from "../shortcuts/shortcutsWindowShell";
import { focusEntries, focusTodoInput, todoIdOf } from "./focusRoutines";
import { EMPTY_FOCUS_MEMO, deleteFocusTarget, rememberFocus, topLevelAncestor } from "./focusTargets";
import { MainWindow } from "./MainWindow";
import { localWorkspaceOps } from "./localWorkspaceOps";
import { createSecondaryWindows } from "./secondaryWindows";
import { TitleBar } from "./TitleBar";
import { listenToTray } from "./trayEvents";
import { useMainWindow } from "./useMainWindow";
import { useSharedTextUpdate } from "./useSharedTextUpdate";
import { useCelebration } from "./useCelebration";
import { useDueReset } from "./useDueReset";
import { useFocusedCardInView } from "./useFocusedCardInView";
import { SaveNoticeBar } from "./SaveNotice";
import { useSaveNotice } from "./useSaveNotice";
import { useDesktopNotice } from "./useDesktopNotice";
import { useTabWrap } from "../../views/common/useTabWrap";
import { focusBeforeSearch, restoreFocusAfterSearch } from "./searchFocus";
import { useSearchResult } from "./useSearchResult";
import { useSharing } from "./useSharing";
import { useUpdates } from "./useUpdates";
import { useWindowKeys } from "./useWindowKeys";
import { deleteWorkspaceDialog, editWorkspaceDialog, newWorkspaceDialog } from "./workspaceDialogs";

export interface AppProps {
  /** Tests hand in their own; the page makes one over local storage. */
  readonly createStore?: () => TodoStore;
  readonly createWindow?: () => MainWindow;
  /** The sync hook; tests hand in a stand-in. Called on every render, so it must never change. */
  readonly useSync?: UseSync;
}

const noop = () => {};

/** The main window's root view. */
function focusNew(id: number | undefined): void {
  if (id !== undefined) focusTodoInput(id);
}

export function App({ createStore, createWindow, useSync = useEngineSync }: AppProps) {
  const s = useTodoStore(createStore);
  const { store } = s;
  const [mainWindow, win] = useMainWindow(createWindow);
  const [modal, setModal] = useState<ModalConfig | null>(null);
  const { updateAvailable, changelog, closeChangelog, actions: updates } = useUpdates(setModal);
  const [settings, toggleSetting] = useStoredSettings();
  const [editMode, setEditMode] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [ellipsisOpen, setEllipsisOpen] = useState(false);
  const [pasteTodos, setPasteTodos] = useState<readonly Todo[] | null>(null);
  const importInput = useRef<HTMLInputElement>(null);
  const clipboard = useMemo<ClipboardContext>(
    () => ({ store, showDialog: setModal, setPasteTodos }),
    [store],
  );
  const quickAdd = useQuickAddShortcut();
  useQuickAddListener(store);
  const saveNotice = useSaveNotice(store);
  const desktopNotice = useDesktopNotice();
  const focusMemo = useRef(EMPTY_FOCUS_MEMO);
  const searchField = useRef<HTMLInputElement>(null);

  const sharing = useSharing({
    store,
    workspaces: s.workspaces,
    currentWorkspaceIndex: s.currentWorkspaceIndex,
    isShowingAllTodos: s.isShowingAllTodos,
    collapsed: win.isCollapsed,
    showDialog: setModal,
    useSync,
  });
  const updateText = useSharedTextUpdate(s.updateTodoText, sharing.sharingContext.shared, setModal);

  const dialogOpen = modal !== null || pasteTodos !== null || changelog !== null || sharing.shareDialogOpen;
  const viewKey = s.isShowingAllTodos ? -1 : s.currentWorkspaceIndex;
  const searching = isSearchActive(searchOpen, query);
  const searchResult = useSearchResult(searching, query, viewKey, s.currentTodos);
  const progress = useKeptWhileSame(
    useMemo(() => countProgress(s.currentTodos), [s.currentTodos]),
    (a, b) => a.done === b.done && a.total === b.total,
  );
  const cheer = useCelebration(viewKey, progress, settings.celebrations);

  // What the window-wide listeners read when a key arrives, rather than what an earlier draw saw.
  const latest = useRef({ dialogOpen, searchOpen, searchResult });
  latest.current = { dialogOpen, searchOpen, searchResult };

  // Window

  useEffect(() => {
    void mainWindow.start({ openWhatsNew: updates.openWhatsNew, runUpdateCheck: updates.runUpdateCheck });
  }, [mainWindow, updates]);

  const openChangelog = useCallback(() => {
    void mainWindow.expand().catch(noop);
    updates.openChangelog();
  }, [mainWindow, updates]);

  useEffect(
    () =>
      listenToTray({
        "tray-toggle-pin": () => void mainWindow.togglePin().catch(noop),
        "tray-toggle-collapse": () => void mainWindow.toggleCollapse(1).catch(noop),
        "tray-check-updates": () => void updates.runUpdateCheck().catch(noop),
        "tray-perform-update": updates.startUpdate,
        "tray-show-changelog": openChangelog,
        "tray-toggle-autostart": () => void mainWindow.toggleAutostart().catch(noop),
        "tray-blink": () => mainWindow.blink(),
        "tray-reset-position": () => void mainWindow.afterTrayReset().catch(noop),
      }),
    [mainWindow, updates, openChangelog],
  );

  // A dialog cannot be seen or answered in the pill: whatever raises one expands the window first.
  useEffect(() => {
    if (dialogOpen) void mainWindow.expand().catch(noop);
  }, [dialogOpen, mainWindow]);

  // Accent

  const currentColor = s.workspaces[s.currentWorkspaceIndex]?.color;
  const accent = s.isShowingAllTodos ? THEME_ACCENT : workspaceAccent(currentColor);
  useEffect(() => {
    document.documentElement.style.setProperty("--accent", accent);
  }, [accent]);

  // Secondary windows, due repeating to-dos

  useEffect(() => createSecondaryWindows(), []);
  useDueReset(store);

  // Focus

  useEffect(() => {
    const onFocusIn = (event: FocusEvent) => {
      focusMemo.current = rememberFocus(focusMemo.current, todoIdOf(event.target));
    };
    document.addEventListener("focusin", onFocusIn);
    return () => document.removeEventListener("focusin", onFocusIn);
  }, []);
  useFocusedCardInView();

  // Kept stable, so that a change draws again only the to-dos it touched and not the whole list.
  const moveCompletedToBottom = settings.moveCompletedToBottom;
  const listHandlers = useMemo(() => {
    const addAfter = (id: number) => focusNew(id === -1 ? store.addTodo() : store.addTodoAfter(id));
    return {
      onToggleDone: (id: number) => store.toggleTodoDone(id, moveCompletedToBottom),
      onAddTodo: () => focusNew(store.addTodo()),
      onAddAfter: addAfter,
      onAddRootAfter: (id: number) => addAfter(topLevelAncestor(store.getState().currentTodos, id) ?? -1),
      onAddSubtodo: (id: number) => focusNew(store.addSubtodo(id, "")),
      onDelete: (id: number) => {
        const target = deleteFocusTarget(focusEntries(id), id, focusMemo.current);
        store.deleteTodo(id);
        if (target !== null) focusTodoInput(target);
      },
    };
  }, [store, moveCompletedToBottom]);

  // Search

  const beforeSearch = useRef<HTMLElement | null>(null);
  const openSearch = useCallback(
    (initial?: string) => {
      beforeSearch.current = focusBeforeSearch() ?? beforeSearch.current;
      void mainWindow.expand().catch(noop);
      setSearchOpen(true);
      if (initial !== undefined) setQuery(initial);
      setTimeout(() => {
        searchField.current?.focus();
        searchField.current?.select();
      }, 0);
    },
    [mainWindow],
  );
  const closeSearch = useCallback(() => {
    setSearchOpen(false);
    setQuery("");
    restoreFocusAfterSearch(beforeSearch.current);
    beforeSearch.current = null;
  }, []);
  const searchTag = useCallback((tag: string) => openSearch(`#${tag}`), [openSearch]);
  const focusFirstMatch = () => {
    const first = latest.current.searchResult?.firstMatch;
    if (first !== null && first !== undefined) focusTodoInput(first);
  };

  const toggleEditMode = useCallback(() => setEditMode((on) => !on), []);
  const addTodoByKey = useCallback(() => focusNew(store.addTodo()), [store]);
  useWindowKeys({ store, latest, openSearch, closeSearch, toggleEditMode, addTodo: addTodoByKey });
  useTabWrap();

  // Workspace commands

  const promptNewWorkspace = (afterCreate: () => void) => setModal(newWorkspaceDialog(store, afterCreate));
  const promptEditWorkspace = (index: number) => {
    const workspace = store.getState().workspaces[index];
    if (workspace)
      setModal(
        editWorkspaceDialog(workspace, index, localWorkspaceOps(store, index), sharing.workspaceCommands),
      );
  };
  const confirmDeleteWorkspace = (index: number) => {
    const { workspaces } = store.getState();
    const workspace = workspaces[index];
    if (workspace)
      setModal(
        deleteWorkspaceDialog(
          workspace,
          index,
          workspaces.length,
          localWorkspaceOps(store, index),
          sharing.workspaceCommands,
        ),
      );
  };

  const shownTodos = searchResult ? visibleTodos(s.currentTodos, searchResult) : s.currentTodos;
  const collapsed = win.isCollapsed;
  // The title bar and the tab row are drawn again only when what they show changes, not on every edit.
  const titleBar = useStableProps({
    isPinned: win.isPinned,
    isCollapsed: collapsed,
    updateAvailable,
    isAutostart: win.isAutostart,
    progress,
    editMode,
    onToggleEditMode: toggleEditMode,
    onTogglePin: () => void mainWindow.togglePin().catch(noop),
    onToggleCollapse: (relativeX?: number) => void mainWindow.toggleCollapse(relativeX).catch(noop),
    onToggleAutostart: () => void mainWindow.toggleAutostart().catch(noop),
    onResetPosition: () => void mainWindow.resetWindowPosition().catch(noop),
    onHideWindow: () => void mainWindow.hideWindow().catch(noop),
    onExit: () => void mainWindow.exitApp().catch(noop),
    onCheckUpdates: () => void updates.runUpdateCheck().catch(noop),
    onUpdate: updates.startUpdate,
    onShowChangelog: openChangelog,
  });
  const tabBar = useStableProps({
    workspaces: s.workspaces,
    currentWorkspaceIndex: s.currentWorkspaceIndex,
    isShowingAllTodos: s.isShowingAllTodos,
    isTabRowCollapsed: s.isTabRowCollapsed,
    onSwitchWorkspace: s.switchWorkspace,
    onShowAllTodos: s.showAllTodos,
    onToggleTabRow: s.toggleTabRow,
    onPinWorkspace: s.pinWorkspace,
    onUnpinWorkspace: s.unpinWorkspace,
    onReorderWorkspaces: s.reorderWorkspaces,
    onAddWorkspace: promptNewWorkspace,
    onRenameWorkspace: promptEditWorkspace,
    onDeleteWorkspace: confirmDeleteWorkspace,
    onCopyToClipboard: () => void copyTodosToClipboard(clipboard),
    onPasteFromClipboard: () => void pasteTodosFromClipboard(clipboard),
    onExportTodos: () => void exportWorkspaces(clipboard),
    onImportTodos: () => chooseImportFile(importInput.current),
    multilineTodos: settings.multilineTodos,
    moveCompletedToBottom: settings.moveCompletedToBottom,
    celebrations: settings.celebrations,
    removeEmptyTodos: settings.removeEmptyTodos,
    onToggleMultiline: () => toggleSetting("multilineTodos"),
    onToggleMoveCompletedToBottom: () => toggleSetting("moveCompletedToBottom"),
    onToggleCelebrations: () => toggleSetting("celebrations"),
    onToggleRemoveEmptyTodos: () => toggleSetting("removeEmptyTodos"),
    onShowThemes: () => void showThemesWindow().catch(noop),
    quickAddShortcut: quickAdd.menuShortcut,
    onEditQuickAddShortcut: quickAdd.openRecorder,
    ellipsisOpen,
    onEllipsisToggle: () => setEllipsisOpen((open) => !open),
    onEllipsisClose: () => setEllipsisOpen(false),
    editMode,
    onToggleEditMode: toggleEditMode,
    onShowShortcuts: () => void showShortcutsWindow(),
    ...sharing.tabBar,
  });

  return (
    <div class="app-frame flex h-screen w-screen flex-col overflow-hidden text-zinc-100">
      {win.blinkCount > 0 && (
        <div
          key={win.blinkCount}
          class={collapsed ? "bg-blink-overlay" : "border-blink-overlay"}
          data-testid="blink-overlay"
        />
      )}
      <input
        type="text"
        readOnly
        tabIndex={-1}
        aria-hidden="true"
        class="pointer-events-none absolute h-0 w-0 opacity-0"
      />
      <TitleBar {...titleBar} />
      {!collapsed && (
        <>
          {searchOpen && (
            <SearchBar
              query={query}
              matchCount={searchResult ? searchResult.matches.size : undefined}
              onChange={setQuery}
              onClose={closeSearch}
              onEnter={focusFirstMatch}
              inputRef={searchField}
            />
          )}
          <SharingContext.Provider value={sharing.sharingContext}>
            <PresenceContext.Provider value={sharing.presenceContext}>
              <TodoList
                todos={shownTodos}
                isShowingAllTodos={s.isShowingAllTodos}
                expandedCompleted={s.expandedCompleted}
                historyGen={s.historyGen}
                collapsedTodos={searchResult ? EMPTY_SET : s.collapsedTodos}
                searchMatches={searchResult?.matches}
                searchQuery={searchResult ? query : undefined}
                onToggleCompletedGroup={s.toggleCompletedGroup}
                onUpdateFields={s.updateTodoFields}
                onUpdateText={updateText}
                onToggleCollapse={s.toggleCollapseSubtodos}
                onMoveTodo={s.moveTodo}
                onDeleteAllCompleted={s.deleteAllCompleted}
                onDeleteCompletedSubtodos={s.deleteCompletedSubtodos}
                {...listHandlers}
                onTagClick={searchTag}
                multilineTodos={settings.multilineTodos}
                editMode={editMode}
                celebrations={settings.celebrations}
                onDiscardEmpty={settings.removeEmptyTodos ? s.discardEmptyTodo : undefined}
              />
            </PresenceContext.Provider>
          </SharingContext.Provider>
          {cheer && (
            <div key={cheer.key} class="cheer-toast" role="status">
              {cheer.text}
            </div>
          )}
          {saveNotice && <SaveNoticeBar notice={saveNotice} />}
          {desktopNotice && <SaveNoticeBar notice={desktopNotice} testId="desktop-notice" />}
          <WorkspaceTabBar {...tabBar} />
        </>
      )}
      <ImportFileInput inputRef={importInput} context={clipboard} />
      {pasteTodos && (
        <PasteDialog
          todos={pasteTodos}
          onConfirm={(todos) => confirmPastedTodos(clipboard, todos)}
          onCancel={() => setPasteTodos(null)}
        />
      )}
      {sharing.shareDialog && <ShareDialog key={sharing.shareDialog.key} {...sharing.shareDialog.props} />}
      {modal && <ModalDialog config={modal} onClose={() => setModal(null)} />}
      {quickAdd.recorderOpen && (
        <ShortcutRecorderDialog
          current={quickAdd.shortcut}
          bound={quickAdd.bound}
          onSave={quickAdd.save}
          onClose={quickAdd.closeRecorder}
        />
      )}
      {changelog && <ChangelogDialog sinceVersion={changelog.sinceVersion} onClose={closeChangelog} />}
    </div>
  );
}

const EMPTY_SET: ReadonlySet<number> = new Set();
