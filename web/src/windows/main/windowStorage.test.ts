import { describe, expect, it } from "vitest";
import { createMemoryStorage } from "../../store";
import {
  mergeWindowState,
  readCollapsed,
  readPinned,
  readWindowState,
  resetWindowState,
} from "./windowStorage";

describe("the stored window record", () => {
  it.each([
    ["absent", null, null],
    ["not JSON", "{x:1", null],
    ["an array", "[1,2]", null],
    ["a number", "5", null],
    ["null", "null", null],
    ["well formed", '{"x":10,"y":-20,"width":400,"height":500}', { x: 10, y: -20, width: 400, height: 500 }],
    [
      "with texts, nulls and unknown fields",
      '{"x":"10","y":20,"width":null,"color":"red","height":300}',
      { y: 20, height: 300 },
    ],
    ["with an inherited name", '{"__proto__":{"x":5},"y":1}', { y: 1 }],
  ])("%s", (_, text, record) => {
    const storage = createMemoryStorage(text === null ? [] : [["windowState", text]]);
    expect(readWindowState(storage)).toEqual(record);
  });

  it("merges into what is stored and keeps only the known fields", () => {
    const storage = createMemoryStorage([
      ["windowState", '{"x":1,"y":2,"junk":true,"collapseRelativeX":0.5}'],
    ]);
    mergeWindowState({ width: 300, height: 200 }, storage);
    expect(JSON.parse(storage.getItem("windowState") ?? "")).toEqual({
      x: 1,
      y: 2,
      width: 300,
      height: 200,
      collapseRelativeX: 0.5,
    });
    resetWindowState({ x: 7, y: 8 }, storage);
    expect(JSON.parse(storage.getItem("windowState") ?? "")).toEqual({ x: 7, y: 8, width: 400, height: 500 });
  });

  it("keeps the shape for the run when storage refuses writes", () => {
    const storage = {
      getItem: () => null,
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
      removeItem: () => {},
    };
    expect(() => mergeWindowState({ x: 1 }, storage)).not.toThrow();
  });

  it.each([
    [null, true, false],
    ["false", false, false],
    ["true", true, true],
    ['"yes"', true, false],
  ])("pinned and collapsed read from %j", (text, pinned, collapsed) => {
    const storage = createMemoryStorage(
      text === null
        ? []
        : [
            ["pinned", text],
            ["collapsed", text],
          ],
    );
    expect([readPinned(storage), readCollapsed(storage)]).toEqual([pinned, collapsed]);
  });
});
