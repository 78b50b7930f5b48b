// The change operations and their input checks are the page's own (web/src/sync/): the server applies a
// batch with the very code the page uses, so the two can never disagree on what a batch means.

export { applyOpsWithin } from "../../../web/src/sync/ops.ts";
export type { TreeCap, TreeCaps } from "../../../web/src/sync/opsBudget.ts";
export type { Op } from "../../../web/src/sync/ops.ts";
export { parseOps, parseTodoTree, WIRE_CAPS } from "../../../web/src/sync/wireInput.ts";
export type { Todo } from "../../../web/src/store/types.ts";
export { isCssColor } from "../../../web/src/store/cssColor.ts";
export type { ServerState, WorkspaceSnapshot } from "../../../web/src/sync/serverRecords.ts";
export { ListText } from "../../../web/src/store/listText.ts";
export { LIMIT_STATUS } from "../../../web/src/sync/errors.ts";
