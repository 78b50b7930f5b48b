import { describe, expect, it } from "vitest";
import { chooseEncoding } from "./encoding.ts";

describe("chooseEncoding", () => {
  it.each([
    [undefined, "identity"],
    ["", "identity"],
    ["identity", "identity"],
    ["gzip, deflate", "gzip"],
    ["gzip, deflate, br", "br"],
    ["gzip, deflate, br, zstd", "br"],
    ["br;q=0, gzip", "gzip"],
    ["gzip;q=0.5, br;q=0.4", "gzip"],
    ["gzip;q=0.5, br;q=0.5", "br"],
    ["x-gzip", "gzip"],
    ["*", "br"],
    ["*;q=0, gzip;q=0", "identity"],
    ["deflate", "identity"],
    [" GZIP ; Q=1 ", "gzip"],
  ])("%j answers %s", (header, expected) => {
    expect(chooseEncoding(header)).toBe(expected);
  });
});
