// Who the caller is: a bearer JWT verified against the configured issuer, audience and key set. The user
// id is the `oid` claim, the display name `name`. The sharing group, when set, must be in `groups`.

import { readFileSync } from "node:fs";
import { createLocalJWKSet, createRemoteJWKSet, errors, jwtVerify } from "jose";
import type { JWTPayload } from "jose";
import type { Config } from "../config.ts";

export interface Caller {
  readonly id: string;
  readonly name: string;
}

export type TokenCheck =
  /** `expires`: when the token stops being accepted (its expiry plus the clock tolerance), ms since the epoch. */
  | { readonly ok: true; readonly caller: Caller; readonly expires?: number | undefined }
  | { readonly ok: false; readonly status: 401 | 403 | 503; readonly error: string };

/** Longest user id or display name taken from a token. */
const MAX_CLAIM_CHARS = 256;
const CLOCK_TOLERANCE_SECONDS = 30;

export type TokenVerifier = (token: string) => Promise<TokenCheck>;

function keySet(config: Config): Parameters<typeof jwtVerify>[1] {
  if (config.jwks.kind === "url") return createRemoteJWKSet(config.jwks.url);
  const file = config.jwks.path;
  let parsed: unknown;
  try {
    parsed = JSON.parse(readFileSync(file, "utf8"));
  } catch (error) {
    throw new Error(`Can't read the key set file ${file}: ${(error as Error).message}`);
  }
  return createLocalJWKSet(parsed as Parameters<typeof createLocalJWKSet>[0]);
}

/** Faults of the token itself; anything else (the key set unreachable or broken) is the server's. */
const TOKEN_FAULTS = [
  errors.JWTClaimValidationFailed,
  errors.JWTInvalid,
  errors.JWSInvalid,
  errors.JWSSignatureVerificationFailed,
  errors.JWKSNoMatchingKey,
  errors.JWKSMultipleMatchingKeys,
  errors.JOSEAlgNotAllowed,
  errors.JOSENotSupported,
];

function refusal(error: unknown): TokenCheck {
  if (error instanceof errors.JWTExpired)
    return { ok: false, status: 401, error: "The access token has expired." };
  if (TOKEN_FAULTS.some((kind) => error instanceof kind)) {
    return { ok: false, status: 401, error: "The access token is not valid." };
  }
  // Not the caller's fault, so not a 401 that would send them to sign in again.
  return { ok: false, status: 503, error: "The server can't check access tokens right now." };
}

function shortText(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" && value.length <= MAX_CLAIM_CHARS ? value : undefined;
}

export function inGroup(payload: JWTPayload, group: string | null): boolean {
  if (group === null) return true;
  const groups = payload["groups"];
  return Array.isArray(groups) && groups.includes(group);
}

/** A scope's name as the token's `scp` carries it: the part after the resource's address. */
export function scopeName(scope: string): string {
  return scope.slice(scope.lastIndexOf("/") + 1);
}

/** Whether a user granted this program the scope: an app's own token (roles, no `scp`) never does. */
export function grants(payload: JWTPayload, scope: string): boolean {
  const scp = payload["scp"];
  if (payload["idtyp"] === "app" || typeof scp !== "string") return false;
  return scp.split(" ").includes(scope);
}

/** Verified tokens kept, so a client's every request does not pay for a signature check. */
const CACHE_ENTRIES = 10_000;

/**
 * Remembers accepted tokens until they expire: the page sends the same token with every request until
 * it is refreshed, and a signature check costs more than the rest of a small request. A key removed
 * from the key set stops new tokens at once; tokens accepted before stay valid until they expire.
 */
export function cachedVerifier(
  verify: TokenVerifier,
  now: () => number = Date.now,
  entries: number = CACHE_ENTRIES,
): TokenVerifier {
  const accepted = new Map<string, { caller: Caller; expires: number }>();
  return async (token) => {
    const hit = accepted.get(token);
    if (hit !== undefined) {
      accepted.delete(token);
      if (hit.expires > now()) {
        // Used last, so kept longest: a flood of fresh tokens pushes out only tokens nobody uses.
        accepted.set(token, hit);
        return { ok: true, caller: hit.caller, expires: hit.expires };
      }
    }
    const check = await verify(token);
    if (check.ok && check.expires !== undefined) {
      // The least recently used first: a Map keeps insertion order.
      if (accepted.size >= entries) accepted.delete(accepted.keys().next().value as string);
      accepted.set(token, { caller: check.caller, expires: check.expires });
    }
    return check;
  };
}

export function tokenVerifier(config: Config): TokenVerifier {
  return cachedVerifier(signatureVerifier(config));
}

function signatureVerifier(config: Config): TokenVerifier {
  const keys = keySet(config);
  const scope = scopeName(config.signIn.scope);
  return async (token) => {
    let payload: JWTPayload;
    try {
      ({ payload } = await jwtVerify(token, keys, {
        issuer: config.issuer,
        audience: config.audience,
        clockTolerance: CLOCK_TOLERANCE_SECONDS,
        requiredClaims: ["exp"],
      }));
    } catch (error) {
      return refusal(error);
    }
    const id = shortText(payload["oid"]);
    if (id === undefined) return { ok: false, status: 401, error: "The access token names no user (oid)." };
    if (!grants(payload, scope)) {
      return {
        ok: false,
        status: 403,
        error: `The access token does not grant this program's sharing (scope ${scope}).`,
      };
    }
    if (!inGroup(payload, config.group)) {
      return { ok: false, status: 403, error: "This account is not in the group that may use sharing." };
    }
    const name = shortText(payload["name"]) ?? shortText(payload["preferred_username"]) ?? id;
    const expires =
      typeof payload.exp === "number" ? (payload.exp + CLOCK_TOLERANCE_SECONDS) * 1000 : undefined;
    return { ok: true, caller: { id, name }, expires };
  };
}

/** The token of an `Authorization: Bearer …` header, or undefined. */
export function bearerToken(header: string | undefined): string | undefined {
  if (header === undefined) return undefined;
  const match = /^Bearer +(\S+)\s*$/i.exec(header);
  return match?.[1];
}
