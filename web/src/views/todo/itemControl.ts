// The controls inside a to-do and its Completed groups carry what they do as an attribute; the list has
// one listener for each kind of event and finds the control, and the to-do, from the clicked element.

export type ItemControl =
  "done" | "priority" | "tag" | "assign" | "collapse" | "delete" | "drag" | "group" | "groupDelete";

export const CONTROL_ATTRIBUTE = "data-control";

/** The attribute that marks an element as `control`. */
export const itemControl = (control: ItemControl) => ({ [CONTROL_ATTRIBUTE]: control });
