// The batches of the chain-and-delete attack: to-dos put each under the one before, then deleted deepest
// first, so that the batch ends where it began.

export interface BenchOp {
  readonly type: "put" | "delete";
  readonly id: number;
  readonly parentId?: number | null;
  readonly new?: true;
  readonly fields?: Record<string, unknown>;
}

/** `k` puts in chains of at most `depth` (one chain: as deep as `k`), then the `k` deletes deepest first. */
export function chainAndDelete(k: number, depth = k): BenchOp[] {
  const puts: BenchOp[] = [];
  for (let n = 0; n < k; n += 1) {
    const id = 1_000_000 + n;
    puts.push({
      type: "put",
      id,
      parentId: n % depth === 0 ? null : id - 1,
      new: true,
      fields: { text: "x" },
    });
  }
  const deletes = puts.map((put): BenchOp => ({ type: "delete", id: put.id })).reverse();
  return [...puts, ...deletes];
}
