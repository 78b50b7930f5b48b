import { describe, expect, it } from "vitest";
import { ConnectionTokens, generatedHubKey } from "./connectionTokens.ts";

describe("connection tokens", () => {
  const key = generatedHubKey();
  let now = 1_000_000;
  const tokens = new ConnectionTokens(key, 60_000, () => now);

  it("verify for their user until their lifetime has passed, and not a millisecond after", () => {
    now = 1_000_000;
    const token = tokens.issue("ann");
    now += 60_000;
    expect(tokens.verify(token, "ann")).toBe(true);
    now += 1;
    expect(tokens.verify(token, "ann")).toBe(false);
  });

  it("verify under another instance's copy of the key and under no other key", () => {
    now = 1_000_000;
    const token = tokens.issue("ann");
    expect(new ConnectionTokens(Buffer.from(key), 60_000, () => now).verify(token, "ann")).toBe(true);
    expect(new ConnectionTokens(generatedHubKey(), 60_000, () => now).verify(token, "ann")).toBe(false);
  });

  it.each([
    ["another user", (token: string) => token, "bob"],
    [
      "a later expiry",
      (token: string) => token.replace(/^[0-9a-z]+/, (t) => (parseInt(t, 36) + 1).toString(36)),
      "ann",
    ],
    ["another nonce", (token: string) => token.replace(/\.[^.]+\./, ".AAAAAAAAAAAAAAAA."), "ann"],
    ["a cut MAC", (token: string) => token.slice(0, -1), "ann"],
    ["an extra part", (token: string) => `${token}.x`, "ann"],
    ["nothing", () => "", "ann"],
  ])("refuse a token with %s", (_case, change, user) => {
    now = 1_000_000;
    expect(tokens.verify(change(tokens.issue("ann")), user)).toBe(false);
  });
});
