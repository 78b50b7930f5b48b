// Keys, tokens and the PKCE check of the identity stand-in.
import { createHash, randomBytes } from "node:crypto";
import { SignJWT, exportJWK, generateKeyPair } from "jose";

const KID = "tasklark-standin-1";

export async function makeSigner() {
  const { privateKey, publicKey } = await generateKeyPair("RS256", { extractable: true });
  const jwk = { ...(await exportJWK(publicKey)), kid: KID, use: "sig", alg: "RS256" };
  return {
    jwks: { keys: [jwk] },
    sign: (claims, seconds) => {
      const now = Math.floor(Date.now() / 1000);
      return new SignJWT({ ...claims, ver: "2.0" })
        .setProtectedHeader({ alg: "RS256", kid: KID, typ: "JWT" })
        .setIssuedAt(now)
        .setNotBefore(now)
        .setExpirationTime(now + seconds)
        .sign(privateKey);
    },
  };
}

export const randomToken = (bytes) => randomBytes(bytes).toString("base64url");

// RFC 7636: a verifier of 43 to 128 unreserved characters whose SHA-256 is the challenge.
export function verifierMatches(verifier, challenge) {
  if (typeof verifier !== "string" || !/^[A-Za-z0-9._~-]{43,128}$/.test(verifier)) return false;
  return createHash("sha256").update(verifier, "ascii").digest("base64url") === challenge;
}

const OIDC_SCOPES = new Set(["openid", "profile", "offline_access", "email"]);

// The scopes of a request, split into the resource's and the sign-in's own.
export function splitScope(scope) {
  const all = String(scope ?? "")
    .split(" ")
    .filter(Boolean);
  return {
    resource: all.filter((s) => !OIDC_SCOPES.has(s)),
    openid: all.includes("openid"),
    offline: all.includes("offline_access"),
  };
}
