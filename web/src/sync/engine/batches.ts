// How much of a workspace's queue goes in the next batch: the longest head of the queue whose body stays
// under the wire's caps, never less than one operation (a single operation always fits: its own fields
// are capped far below the body cap).

import type { Op } from "../ops";
import { utf8Bytes } from "../utf8Bytes";
import { WIRE_CAPS } from "../wireCaps";

/** The body `{"ops":[]}` around the operations. */
const ENVELOPE_BYTES = utf8Bytes(JSON.stringify({ ops: [] }));

export interface BatchCaps {
  readonly bytes: number;
  readonly ops: number;
}

export const BATCH_CAPS: BatchCaps = { bytes: WIRE_CAPS.batchBytes, ops: WIRE_CAPS.batchOps };

/** How many operations from the head of `queue` form the next batch; `most` narrows it further. */
export function batchLength(queue: readonly Op[], most = Infinity, caps: BatchCaps = BATCH_CAPS): number {
  const limit = Math.min(queue.length, caps.ops, Math.max(1, most));
  let bytes = ENVELOPE_BYTES;
  for (let count = 0; count < limit; count += 1) {
    const op = queue[count];
    bytes += utf8Bytes(JSON.stringify(op)) + (count > 0 ? 1 : 0);
    if (bytes > caps.bytes) return Math.max(1, count);
  }
  return limit;
}
