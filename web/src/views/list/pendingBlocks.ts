// A long list draws its blocks in slices (useBlocksInSlices). Whatever needs a to-do that is not drawn
// yet, such as a focus move to it, asks here for the rest at once.

const waiting = new Set<() => void>();

/** Registers the draw of a list's remaining blocks while some are left; returns its removal. */
export function awaitSlices(drawRest: () => void): () => void {
  waiting.add(drawRest);
  return () => void waiting.delete(drawRest);
}

/**
 * Draws every block still waiting for its slice. Returns whether there were any: they are in the page
 * after the render that follows, before the next task.
 */
export function drawPendingBlocks(): boolean {
  if (waiting.size === 0) return false;
  for (const drawRest of [...waiting]) drawRest();
  return true;
}
