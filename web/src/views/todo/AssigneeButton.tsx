import { personColor, personInitials } from "../../sync/personMarks";
import type { AssigneeState } from "./assignee";
import { CloseIcon, PersonPlusIcon } from "./icons";
import { itemControl } from "./itemControl";

export interface AssigneeButtonProps {
  readonly state: AssigneeState;
}

function assigneeTitle(state: AssigneeState): string {
  if (state.assignee === null) return "Assign to me";
  return state.mine ? "Assigned to you · click to unassign" : `Assigned to ${state.name}`;
}

/** Shows who took a to-do of a shared workspace on; a click (the list's) takes it or gives it back. */
export function AssigneeButton({ state }: AssigneeButtonProps) {
  const assigned = state.assignee !== null;
  const classes = ["assign-btn", "inline-flex h-6 w-6 shrink-0 items-center justify-center rounded-md"];
  if (assigned) classes.push("is-assigned");
  if (state.mine) classes.push("is-mine");
  return (
    <button
      type="button"
      class={classes.join(" ")}
      title={assigneeTitle(state)}
      tabIndex={-1}
      disabled={!state.canAssign}
      {...itemControl("assign")}
    >
      {state.assignee === null ? (
        <PersonPlusIcon size={17} />
      ) : (
        <span
          class="presence-avatar inline-flex items-center justify-center"
          style={{ "--person": personColor(state.assignee) }}
        >
          <span class="assign-initials">
            {state.directoryName === undefined ? "?" : personInitials(state.directoryName)}
          </span>
          {state.mine && <CloseIcon size={11} class="assign-remove" />}
        </span>
      )}
    </button>
  );
}
