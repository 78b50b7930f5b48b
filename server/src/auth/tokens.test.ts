import { describe, expect, it } from "vitest";
import { bearerToken, cachedVerifier } from "./tokens.ts";
import type { TokenCheck } from "./tokens.ts";

describe("cachedVerifier", () => {
  it("checks a token's signature once until it expires, and never keeps a refusal", async () => {
    let now = 1_000;
    const calls: string[] = [];
    const verify = cachedVerifier(
      async (token): Promise<TokenCheck> => {
        calls.push(token);
        if (token === "bad") return { ok: false, status: 401, error: "no" };
        return now < 5_000
          ? { ok: true, caller: { id: token, name: token }, expires: 5_000 }
          : { ok: false, status: 401, error: "expired" };
      },
      () => now,
    );
    expect(await verify("good")).toMatchObject({ ok: true, caller: { id: "good" } });
    // A hit says when the token stops being accepted, as the first check did (the hub closes then).
    expect(await verify("good")).toMatchObject({ ok: true, expires: 5_000 });
    expect(await verify("bad")).toMatchObject({ ok: false });
    expect(await verify("bad")).toMatchObject({ ok: false });
    expect(calls).toEqual(["good", "bad", "bad"]);
    now = 5_000;
    expect(await verify("good")).toMatchObject({ ok: false, error: "expired" });
    expect(calls).toEqual(["good", "bad", "bad", "good"]);
  });
});

describe("the cache of accepted tokens", () => {
  it("keeps the tokens in use when a flood of fresh ones passes its size", async () => {
    const calls: string[] = [];
    const verify = cachedVerifier(
      async (token): Promise<TokenCheck> => {
        calls.push(token);
        return { ok: true, caller: { id: token, name: token }, expires: Infinity };
      },
      () => 0,
      3,
    );
    await verify("in use");
    for (const token of ["flood 1", "flood 2", "flood 3", "flood 4"]) {
      await verify(token);
      await verify("in use");
    }
    expect(calls.filter((token) => token === "in use")).toEqual(["in use"]);
    // One past the size: the least recently used goes, and is checked again when it comes back.
    await verify("flood 1");
    expect(calls.at(-1)).toBe("flood 1");
  });
});

describe("bearerToken", () => {
  it.each([
    ["Bearer abc.def.ghi", "abc.def.ghi"],
    ["bearer  abc", "abc"],
    ["Basic abc", undefined],
    ["Bearer", undefined],
    ["Bearer a b", undefined],
    [undefined, undefined],
  ])("%s → %s", (header, token) => {
    expect(bearerToken(header)).toBe(token);
  });
});
