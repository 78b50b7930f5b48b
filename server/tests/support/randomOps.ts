// Random batches of every kind of operation on a small pool of ids, so batches collide.

import type { Op } from "../../../web/src/sync/ops.ts";

const ID_POOL = 40;

export function randomOps(next: () => number): Op[] {
  const id = () => 1 + Math.floor(next() * ID_POOL);
  const parent = () => (next() < 0.5 ? null : id());
  return Array.from({ length: 1 + Math.floor(next() * 4) }, (): Op => {
    const roll = next();
    if (roll < 0.45)
      return {
        type: "put",
        id: id(),
        parentId: parent(),
        new: true,
        fields: { text: `t${Math.floor(next() * 100)}`, done: false },
      };
    if (roll < 0.7)
      return {
        type: "put",
        id: id(),
        parentId: parent(),
        fields: { done: next() < 0.5, tags: next() < 0.5 ? ["x"] : null },
      };
    if (roll < 0.85) return { type: "delete", id: id() };
    return { type: "order", parentId: parent(), ids: [id(), id(), id()] };
  });
}
