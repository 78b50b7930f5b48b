import { describe, expect, it } from "vitest";
import { parseReleaseNotes, shownEntries, type ReleaseEntry } from "./releaseNotes";

const entry = (version: string): ReleaseEntry => ({ version, notes: `Notes of ${version}` });
const NOTES = ["0.83", "0.82", "0.81", "0.80", "0.10", "0.9", "0.2", "0.1"].map(entry);
const versions = (entries: readonly ReleaseEntry[]) => entries.map((e) => e.version);

describe("the entries shown", () => {
  it.each([
    ["the whole changelog without a since-version", null, versions(NOTES)],
    ["the newer minors since 0.80.0, in stored order", "0.80.0", ["0.83", "0.82", "0.81"]],
    ["none since the running version", "0.83.0", []],
    ["none since a later version", "0.90.0", []],
    ["by number, not by text", "0.9.1", ["0.83", "0.82", "0.81", "0.80", "0.10"]],
    ["every entry since a version without a dot", "1", versions(NOTES)],
    ["none since a version whose minor is no number", "0.x", []],
  ] as const)("%s", (_, since, expected) => {
    expect(versions(shownEntries(NOTES, since))).toEqual(expected);
  });
});

describe("reading the host's answer", () => {
  it("reads the stored layout: one entry a line, CRLF line ends", () => {
    const text =
      '[\r\n  { "version": "0.2", "notes": "Second" },\r\n  { "version": "0.1", "notes": "Added README.md" }\r\n]\r\n';
    expect(parseReleaseNotes(text)).toEqual([
      { version: "0.2", notes: "Second" },
      { version: "0.1", notes: "Added README.md" },
    ]);
  });

  it("leaves out entries that are not a version and notes pair, and keeps only those two members", () => {
    const text = JSON.stringify([
      { version: "0.3", notes: "Kept", extra: true },
      { version: 2, notes: "Number" },
      { version: "0.1" },
      null,
      "0.0",
    ]);
    expect(parseReleaseNotes(text)).toEqual([{ version: "0.3", notes: "Kept" }]);
  });

  it.each([
    ["text that is not JSON", "not json"],
    ["JSON that is not a list", '{ "version": "0.1", "notes": "x" }'],
    ["an answer that is not a text", 42],
    ["no answer", null],
  ] as const)("fails on %s", (_, answer) => {
    expect(() => parseReleaseNotes(answer)).toThrow();
  });
});
