// The command-line options of the seeded benchmarks: whole numbers, and which seeds to run.

export function option(name: string, fallback: number): number {
  const at = process.argv.indexOf(`--${name}`);
  const value = at >= 0 ? Number(process.argv[at + 1]) : fallback;
  if (!Number.isSafeInteger(value) || value < 0) throw new Error(`--${name} wants a whole number`);
  return value;
}

/** `--seed S` alone, or `--seeds N` from `--from S` (1). */
export function seedRange(seeds: number): { from: number; count: number } {
  const single = process.argv.includes("--seed") ? option("seed", 1) : null;
  return { from: single ?? option("from", 1), count: single === null ? option("seeds", seeds) : 1 };
}
