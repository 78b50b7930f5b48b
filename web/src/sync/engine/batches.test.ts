import { describe, expect, it } from "vitest";
import type { Op } from "../ops";
import { utf8Bytes } from "../utf8Bytes";
import { batchLength } from "./batches";

const put = (id: number, text: string): Op => ({ type: "put", id, parentId: null, fields: { text } });
const puts = (count: number, text = "x"): Op[] => Array.from({ length: count }, (_, n) => put(n + 1, text));
const bodyBytes = (ops: readonly Op[]) => utf8Bytes(JSON.stringify({ ops }));

describe("the next batch", () => {
  const caps = { bytes: 1000, ops: 10 };
  const rows: [string, Op[], number, number][] = [
    ["a queue under both caps goes whole", puts(5), Infinity, 5],
    ["one operation past the operations cap", puts(11), Infinity, 10],
    ["halving after a refusal narrows it", puts(8), 3, 3],
    [
      "an operation larger than the body cap still goes, alone",
      [put(1, "y".repeat(2000)), put(2, "z")],
      Infinity,
      1,
    ],
  ];
  it.each(rows)("%s", (_name, queue, most, want) => {
    expect(batchLength(queue, most, caps)).toBe(want);
  });

  it("is the longest head whose body fits, to the byte, multi-byte characters counted as sent", () => {
    const queue = puts(40, "ä€😀");
    const length = batchLength(queue, Infinity, { bytes: 1000, ops: 100 });
    expect(bodyBytes(queue.slice(0, length))).toBeLessThanOrEqual(1000);
    expect(bodyBytes(queue.slice(0, length + 1))).toBeGreaterThan(1000);
    expect(new TextEncoder().encode(JSON.stringify({ ops: queue })).length).toBe(bodyBytes(queue));
  });
});
