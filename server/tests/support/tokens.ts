// Access tokens for tests: a key pair made for the run, its public half in a key set file, and tokens
// signed with it (or with a stranger's key).

import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { SignJWT, exportJWK, generateKeyPair } from "jose";
import type { CryptoKey, JWK } from "jose";

export const ISSUER = "https://login.test/tenant-1/v2.0";
export const AUDIENCE = "api://tasklark-sync";
export const GROUP = "velmora-group";

export interface TokenOptions {
  readonly name?: string;
  readonly groups?: readonly string[] | null;
  /** The delegated scopes granted (default the sign-in's `Sync`); null for none. */
  readonly scp?: string | null;
  readonly issuer?: string;
  readonly audience?: string;
  /** Seconds from now; negative for a token that has expired. */
  readonly expiresIn?: number;
  readonly claims?: Record<string, unknown>;
}

export interface Signer {
  readonly jwks: { keys: JWK[] };
  /** Writes the key set file into `dir` and answers its path. */
  writeJwks(dir: string): string;
  token(oid: string, options?: TokenOptions): Promise<string>;
}

export async function makeSigner(): Promise<Signer> {
  const { publicKey, privateKey } = await generateKeyPair("ES256");
  const jwk = { ...(await exportJWK(publicKey)), kid: "test-key", alg: "ES256", use: "sig" };
  return signerWith(privateKey, { keys: [jwk] });
}

function signerWith(privateKey: CryptoKey, jwks: { keys: JWK[] }): Signer {
  return {
    jwks,
    writeJwks(dir) {
      const path = join(dir, "jwks.json");
      writeFileSync(path, JSON.stringify(jwks));
      return path;
    },
    async token(oid, options = {}) {
      const now = Math.floor(Date.now() / 1000);
      const groups = options.groups === undefined ? [GROUP] : options.groups;
      const scp = options.scp === undefined ? "Sync" : options.scp;
      return new SignJWT({
        oid,
        name: options.name ?? `User ${oid}`,
        ...(groups === null ? {} : { groups }),
        ...(scp === null ? {} : { scp }),
        ...options.claims,
      })
        .setProtectedHeader({ alg: "ES256", kid: "test-key" })
        .setIssuer(options.issuer ?? ISSUER)
        .setAudience(options.audience ?? AUDIENCE)
        .setIssuedAt(now - 60)
        .setExpirationTime(now + (options.expiresIn ?? 3600))
        .sign(privateKey);
    },
  };
}
