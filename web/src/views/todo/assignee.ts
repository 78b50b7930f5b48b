import type { Todo } from "../../store/types";
import type { Sharing } from "../../sync/presence";

/** Who a to-do is assigned to, as its views see it; nothing outside shared workspaces. */
export interface AssigneeState {
  readonly shared: boolean;
  readonly assignee: string | null;
  readonly mine: boolean;
  /** Signed in, and the to-do is free or already mine. */
  readonly canAssign: boolean;
  /** "you", the directory's name, or "someone". */
  readonly name: string;
  /** The directory's name of the assignee, undefined when it has none. */
  readonly directoryName: string | undefined;
  readonly showButton: boolean;
}

export function assigneeState(todo: Todo, sharing: Sharing): AssigneeState {
  const shared = sharing.shared.has(todo.id);
  const assignee = shared ? (todo.assignee ?? null) : null;
  const signedIn = shared && sharing.me !== null;
  const mine = signedIn && assignee === sharing.me;
  const canAssign = signedIn && (assignee === null || mine);
  const directoryName = assignee === null ? undefined : sharing.names.get(assignee);
  return {
    shared,
    assignee,
    mine,
    canAssign,
    name: mine ? "you" : (directoryName ?? "someone"),
    directoryName,
    showButton: shared && (assignee !== null || (canAssign && !todo.done)),
  };
}

/** The fields that take the assignment or give it back. */
export function assigneeToggle(state: AssigneeState, me: string | null): { assignee: string | null } {
  return { assignee: state.mine ? null : me };
}
