import { describe, expect, it, vi } from "vitest";
import { DEFAULT_SYNC_SERVER_BASE, syncServerBase } from "../../buildSettings";
import { chooseServerBase, SYNC_SERVER_BASE, trimBase } from "./serverBase";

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

  describe("handed by a test program", () => {
    const builtIn = "https://localhost:8787";
    it("takes an https address in place of the built-in one", () => {
      expect(chooseServerBase("https://localhost:40123", builtIn)).toBe("https://localhost:40123");
      expect(chooseServerBase(undefined, builtIn)).toBe(builtIn);
    });

    it.each([["http://localhost:40123"], ["localhost:40123"], [""], [40123], [null], [{}]])(
      "keeps the built-in one, with a console line, for %j",
      (given) => {
        const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
        expect(chooseServerBase(given, builtIn)).toBe(builtIn);
        expect(warn).toHaveBeenCalledOnce();
        warn.mockRestore();
      },
    );
  });
});
