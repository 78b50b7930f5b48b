import { describe, expect, it } from "vitest";
import { todo, ws } from "../store/testSupport";
import { exportText, readImportFile } from "./exportFile";

describe("exportText", () => {
  it("writes two-space JSON without sharing records or a final line feed", () => {
    const list = [
      ws("Team", [todo(1, { tags: ["x"], recur: "daily", doneAt: 5, assignee: "u-1", originalIndex: 0 })], {
        shared: { id: "s", owner: "u-1", members: ["u-1"] },
        color: "#f87171",
        pinned: false,
      }),
      ws("Home"),
    ];
    const text = exportText(list);
    expect(text).toBe(
      JSON.stringify(
        [
          {
            name: "Team",
            todos: [
              {
                id: 1,
                text: "t1",
                done: false,
                subtodos: [],
                tags: ["x"],
                recur: "daily",
                doneAt: 5,
                assignee: "u-1",
                originalIndex: 0,
              },
            ],
            color: "#f87171",
            pinned: false,
          },
          { name: "Home", todos: [] },
        ],
        null,
        2,
      ),
    );
    expect(text.startsWith('[\n  {\n    "name": "Team"')).toBe(true);
    expect(text.endsWith("]")).toBe(true);
  });
});

describe("readImportFile", () => {
  it.each([
    ["not JSON", "{ nope", "notJson"],
    ["empty", "", "notJson"],
    ["an object", '{"name":"a","todos":[]}', "invalid"],
    ["a number", "3", "invalid"],
    ["an element without a name", '[{"name":"a","todos":[]},{"todos":[]}]', "invalid"],
    ["a name that is not a string", '[{"name":1,"todos":[]}]', "invalid"],
    ["todos that are not a list", '[{"name":"a","todos":{}}]', "invalid"],
    ["a null element", "[null]", "invalid"],
    ["a name only on the prototype chain", '[{"__proto__":{"name":"a"},"todos":[]}]', "invalid"],
  ])("refuses %s", (_name, text, kind) => {
    expect(readImportFile(text).kind).toBe(kind);
  });

  it("accepts a valid file and an empty list", () => {
    expect(readImportFile('[{"name":"A","todos":[{"id":1,"text":"x","done":false,"subtodos":[]}]}]')).toEqual(
      {
        kind: "valid",
        workspaces: [{ name: "A", todos: [{ id: 1, text: "x", done: false, subtodos: [] }] }],
        problems: [],
        movedUp: 0,
      },
    );
    expect(readImportFile("[]")).toEqual({ kind: "valid", workspaces: [], problems: [], movedUp: 0 });
  });

  it("mends what is inside: wrong types, missing subtodos, unknown rule, taken ids, bad colour", () => {
    let fresh = 900;
    const read = readImportFile(
      JSON.stringify([
        {
          name: "A",
          color: "url(https://example.invalid/x)",
          todos: [
            { id: 1, text: 7, done: "yes", recur: "hourly", priority: 9 },
            { id: 1, text: "again", done: true, subtodos: [{ text: "no id" }] },
          ],
        },
      ]),
      { newId: () => ++fresh },
    );
    expect(read.kind).toBe("valid");
    if (read.kind !== "valid") return;
    expect(read.workspaces).toEqual([
      {
        name: "A",
        todos: [
          { id: 1, text: "", done: false, subtodos: [] },
          {
            id: 901,
            text: "again",
            done: true,
            subtodos: [{ id: 902, text: "no id", done: false, subtodos: [] }],
          },
        ],
      },
    ]);
    expect(read.problems.length).toBeGreaterThan(0);
  });
});
