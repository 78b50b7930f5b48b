import { brotliDecompressSync, gunzipSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { EncodedText, MAX_INLINE_BYTES, MIN_COMPRESSED_BYTES, chooseEncoding } from "./encoding.ts";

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

describe("EncodedText", () => {
  it.each([
    [MIN_COMPRESSED_BYTES - 1, "identity"],
    [MIN_COMPRESSED_BYTES, "br"],
  ])("a text of %i characters goes as %s to a client that takes brotli", async (length, encoding) => {
    const json = JSON.stringify("x".repeat(length - 2));
    const answer = await new EncodedText(json).body("br");
    expect(answer.encoding).toBe(encoding);
    const body = answer.body;
    expect(typeof body === "string" ? body : brotliDecompressSync(body).toString()).toBe(json);
  });

  it.each([
    ["on the main thread", 5000],
    ["in the thread pool", MAX_INLINE_BYTES + 1],
  ])("compresses %s once for every client that asks for the same encoding", async (_where, length) => {
    const text = new EncodedText(JSON.stringify("y".repeat(length)));
    const [first, second] = await Promise.all([text.body("gzip"), text.body("gzip")]);
    expect(first.body).toBe(second.body);
    expect(gunzipSync(first.body as Buffer).toString()).toBe(text.json);
  });
});
