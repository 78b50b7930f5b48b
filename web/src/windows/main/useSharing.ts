// The main window's sharing: the sync hook's inputs and results, the values of the two contexts, the
// share dialog's target, and the sign-in, sign-out and sync notices.

import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { TodoStore, WorkspaceList } from "../../store";
import type { Sharing } from "../../sync/presence";
import { useFocusedTodoId } from "../../sync/useFocusedTodoId";
import type { UseSync } from "../../sync/useSyncTypes";
import type { ModalConfig } from "../../views/dialogs";
import type { ShareDialogProps } from "../../views/share";
import {
  presenceByTodo,
  presenceByWorkspace,
  reportedLocation,
  sharedIdsKey,
  sharedTodoIds,
  workspacesInView,
} from "./sharingValues";
import type { ViewPlace } from "./sharingValues";
import { findShareTarget, followShareTarget, shareTargetOf } from "./shareTarget";
import type { ShareTarget } from "./shareTarget";
import {
  refusedNotice,
  removedNotice,
  replacedNotice,
  shareClosedNotice,
  signOutQuestion,
  syncErrorNotice,
} from "./syncNotices";
import type { WorkspaceCommandContext } from "./workspaceDialogs";

export interface SharingInput extends ViewPlace {
  readonly store: TodoStore;
  readonly collapsed: boolean;
  readonly showDialog: (config: ModalConfig) => void;
  readonly useSync: UseSync;
}

interface OpenShare {
  readonly target: ShareTarget;
  /** Counts openings, so each one starts the dialog afresh. */
  readonly key: number;
  /** Set while the sign-in that must come first runs. */
  readonly waiting: boolean;
}

export function useSharing(input: SharingInput) {
  const { store, workspaces, showDialog } = input;
  const focused = useFocusedTodoId();

  const latestNames = useRef<ReadonlyMap<string, string>>(new Map());
  const onRemoved = useCallback(
    (name: string, owner: string) => showDialog(removedNotice(name, latestNames.current.get(owner))),
    [showDialog],
  );
  const onRefused = useCallback(
    (name: string, reasons: readonly string[]) => showDialog(refusedNotice(name, reasons)),
    [showDialog],
  );
  const onReplaced = useCallback((name: string) => showDialog(replacedNotice(name)), [showDialog]);
  const sync = input.useSync({
    workspaces,
    currentWorkspaces: () => store.workspaces(),
    applyRemote: store.operations.applyRemote,
    clearHistory: store.operations.clearHistory,
    onRemoved,
    onRefused,
    onReplaced,
    location: reportedLocation(input, input.collapsed, focused),
  });
  const { engine, account, status, directory } = sync;
  // The views look names up in a Map; the engine keeps them as the stored record.
  const names = useMemo<ReadonlyMap<string, string>>(
    () => new Map(Object.entries(directory.names)),
    [directory.names],
  );
  latestNames.current = names;
  const latestAccount = useRef(account);
  latestAccount.current = account;

  // Presence and the contexts

  const presence = useMemo(
    () => presenceByWorkspace(sync.presence, directory.names),
    [sync.presence, directory.names],
  );
  const inView = workspacesInView(input);
  const idsKey = sharedIdsKey(inView);
  const todoIdsKey = sharedTodoIds(inView).join(",");
  const presenceContext = useMemo(
    () => presenceByTodo(idsKey === "" ? [] : idsKey.split("\n"), presence),
    [idsKey, presence],
  );
  const me = account?.id ?? null;
  const sharingContext = useMemo<Sharing>(
    () => ({
      me,
      names,
      shared: new Set(todoIdsKey === "" ? [] : todoIdsKey.split(",").map(Number)),
    }),
    [me, names, todoIdsKey],
  );

  // Notices

  const notifySyncError = useCallback(
    (title: string, error: unknown) => showDialog(syncErrorNotice(title, error)),
    [showDialog],
  );
  const requestSignIn = useCallback(async () => {
    try {
      await engine.signIn();
      return true;
    } catch (error) {
      notifySyncError("Sign-in didn't work", error);
      return false;
    }
  }, [engine, notifySyncError]);
  const confirmSignOut = useCallback(
    () =>
      showDialog(
        signOutQuestion(engine.unsynced(), () => {
          engine.signOut().catch((error: unknown) => notifySyncError("Couldn't sign out", error));
        }),
      ),
    [engine, showDialog, notifySyncError],
  );

  // The share dialog follows its workspace through every list the store publishes.

  const [, redraw] = useState(0);
  const open = useRef<{ list: WorkspaceList; share: OpenShare | null }>({ list: workspaces, share: null });
  if (open.current.list !== workspaces) {
    const share = open.current.share;
    const target = share && followShareTarget(share.target, open.current.list, workspaces);
    open.current = { list: workspaces, share: share && target ? { ...share, target } : null };
  }
  const setShare = useCallback((share: OpenShare | null) => {
    open.current = { ...open.current, share };
    redraw((n) => n + 1);
  }, []);
  const nextKey = useRef(0);
  const openShareDialog = useCallback(
    (index: number) => {
      const workspace = open.current.list[index];
      if (!workspace) return;
      const share = { target: shareTargetOf(workspace), key: ++nextKey.current, waiting: false };
      if (latestAccount.current !== null) {
        // The people to pick are those the server knew at the last state: ask again, so someone who
        // signed in since is listed, and "Loading people…" is true while the list is empty.
        void engine.refresh();
        return setShare(share);
      }
      setShare({ ...share, waiting: true });
      void requestSignIn().then((signedIn) => {
        const current = open.current.share;
        if (current?.key !== share.key) return;
        setShare(signedIn ? { ...current, waiting: false } : null);
      });
    },
    [engine, requestSignIn, setShare],
  );
  const closeShareDialog = useCallback(() => setShare(null), [setShare]);

  const share = open.current.share;
  const shareWorkspace = share && !share.waiting ? findShareTarget(share.target, workspaces) : undefined;
  let shareDialog: { key: number; props: ShareDialogProps } | null = null;
  if (share && shareWorkspace && account) {
    const shared = shareWorkspace.shared;
    const props: ShareDialogProps = {
      workspace: shareWorkspace,
      me: account.id,
      directory,
      status,
      onSave: (members) =>
        shared ? engine.setMembers(shared.id, members) : engine.share(shareWorkspace, members),
      onStopSharing: () => (shared ? engine.stopSharing(shared.id) : Promise.resolve()),
      onLeave: () => (shared ? engine.leave(shared.id) : Promise.resolve()),
      onClose: closeShareDialog,
    };
    shareDialog = { key: share.key, props };
  }

  // The dialog went because the sign-in lapsed (not closed, not its workspace gone): say so.
  const drawnName = shareDialog?.props.workspace.name ?? null;
  const lastDrawn = useRef<string | null>(null);
  useEffect(() => {
    const was = lastDrawn.current;
    lastDrawn.current = drawnName;
    if (was !== null && drawnName === null && account === null && open.current.share !== null)
      showDialog(shareClosedNotice(was));
  }, [drawnName, account, showDialog]);

  const workspaceCommands = useMemo<WorkspaceCommandContext>(
    () => ({ account, names, engine, notifySyncError }),
    [account, names, engine, notifySyncError],
  );

  return {
    sharingContext,
    presenceContext,
    workspaceCommands,
    shareDialog,
    /** The main window's keys wait while the dialog is drawn, as for any dialog, and only then. */
    shareDialogOpen: shareDialog !== null,
    tabBar: {
      onShareWorkspace: openShareDialog,
      account,
      syncStatus: status,
      presence,
      onSignIn: () => void requestSignIn(),
      onSignOut: confirmSignOut,
    },
  };
}
