// The caps of the sync wire, one table for the page and the server (the server bundles this file): the
// server refuses what passes them, the engine splits its queue to stay under them, and the views refuse
// an edit of a shared workspace that could never be stored.

export const WIRE_CAPS = {
  /** Largest request body the server reads (its default `maxBodyBytes`). */
  bodyBytes: 1024 * 1024,
  /**
   * Largest batch body the engine sends. The page cannot see an upload's progress, so a batch is kept
   * small enough to go up well within the no-progress limit on a slow link.
   */
  batchBytes: 256 * 1024,
  /** Operations in one batch. */
  batchOps: 10_000,
  /** Ids in one order operation. */
  orderIds: 10_000,
  /** To-dos in one workspace, at every depth. */
  todos: 10_000,
  /**
   * Nesting of sub-to-dos; the root list is level 1. Every list keeps to it, shared or not: paste and
   * import put what nests deeper at this level, and so does the repair of what is read back.
   */
  depth: 64,
  /** Characters of one workspace's to-dos as the server stores them: their JSON text. */
  workspaceChars: 8 * 1024 * 1024,
  /** Characters of one to-do's text. */
  textLength: 20_000,
  tags: 100,
  tagLength: 200,
  assigneeLength: 256,
  /**
   * Workspaces that others may share with one account (those it owns do not count): each is kept in
   * full in that person's tasklark, which they did not choose.
   */
  sharedWithAccount: 100,
  /**
   * Characters of to-dos (as stored, JSON) of the workspaces others share with one account, together:
   * four workspaces of nearly a megabyte fit, with room left in the web engine's local storage
   * (5,242,880 characters per origin) for the person's own list.
   */
  sharedWithAccountChars: 4 * 1024 * 1024,
} as const;
