import { describe, expect, it } from "vitest";
import { DEFAULT_SYNC_SERVER_BASE, syncServerBase } from "../../buildSettings";
import { SYNC_SERVER_BASE, trimBase } from "./serverBase";

describe("the sync server's address", () => {
  it("is the build setting, by default where the server listens on this machine", () => {
    expect(SYNC_SERVER_BASE).toBe(trimBase(syncServerBase()));
    expect(syncServerBase("")).toBe(DEFAULT_SYNC_SERVER_BASE);
  });

  it.each([
    ["https://sync.example.test/", "https://sync.example.test"],
    ["https://sync.example.test:9443/base/", "https://sync.example.test:9443/base"],
    ["https://sync.example.test", "https://sync.example.test"],
  ])("loses one trailing slash: %s", (given, expected) => {
    expect(trimBase(syncServerBase(given))).toBe(expected);
  });

  it.each(["http://sync.example.test", "sync.example.test", "localhost:8787"])(
    "refuses %s at build time",
    (given) => {
      expect(() => syncServerBase(given)).toThrow(/SYNC_SERVER_BASE must be/);
    },
  );
});
