// Settings come from one JSON file and command-line flags; a flag wins over the file. Paths in the file
// are relative to the file's folder, paths in flags to the working folder.

import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { WIRE_CAPS } from "./domain/ops.ts";
import { MIN_HUB_KEY_BYTES } from "./hub/connectionTokens.ts";

export interface SignInSettings {
  readonly tenantId: string;
  readonly clientId: string;
  readonly scope: string;
}

export type JwksSource =
  { readonly kind: "url"; readonly url: URL } | { readonly kind: "file"; readonly path: string };

export interface Config {
  readonly host: string;
  readonly port: number;
  readonly tlsCert: string;
  readonly tlsKey: string;
  /** Where the data is kept: SQLite (one instance) or PostgreSQL (one or several). */
  readonly storage: StorageKind;
  readonly dataFile: string;
  /** postgresql://… of the database when `storage` is postgres; its password is best in ~/.pgpass. */
  readonly postgresUrl: string;
  /** The one origin allowed to make cross-origin requests (the program's own page). */
  readonly origin: string;
  readonly issuer: string;
  readonly audience: string;
  readonly jwks: JwksSource;
  /** A group id that must appear in the token's `groups` claim, or null for every account of the issuer. */
  readonly group: string | null;
  readonly signIn: SignInSettings;
  /** Seconds between the hub's pings to each client. */
  readonly keepAliveSeconds: number;
  /** A hub connection that sends nothing for this long is closed. */
  readonly clientTimeoutSeconds: number;
  readonly maxBodyBytes: number;
  /** A connection must finish its TLS handshake and its request's headers within this. */
  readonly headersTimeoutSeconds: number;
  /** A request must arrive whole, body included, within this. */
  readonly requestTimeoutSeconds: number;
  /** A kept-alive connection idle this long between requests is closed. */
  readonly keepAliveTimeoutSeconds: number;
  /** A hub connection must send its handshake within this. */
  readonly hubHandshakeSeconds: number;
  /** Open connections from one network address, REST and hub together. */
  readonly maxConnectionsPerAddress: number;
  /** REST requests of one account in progress at once. */
  readonly maxRequestsPerAccount: number;
  /** Bytes of request bodies one account may send per second, and at once. */
  readonly uploadBytesPerSecond: number;
  readonly uploadBurstBytes: number;
  /** Hub connections of one account. */
  readonly maxHubConnectionsPerAccount: number;
  /** `Here` calls one hub connection may make per second; the rest are refused. */
  readonly herePerSecond: number;
  /** The shortest time between two `presence` snapshots of one workspace. */
  readonly presenceIntervalMs: number;
  /** The key of the hub's connection tokens, shared by every instance; null: one made at each start. */
  readonly hubKey: Buffer | null;
  /** How instances of one deployment reach each other: not at all (one instance), Redis, or PostgreSQL. */
  readonly bus: BusKind;
  /** `redis://…`, `rediss://…` or `unix:///path` of the Redis bus. */
  readonly redisUrl: string;
  /** How often an instance tells the others it is alive. */
  readonly heartbeatSeconds: number;
  /** An instance not heard from for this long has dropped out, with its presence. */
  readonly instanceTimeoutSeconds: number;
  readonly logLevel: LogLevel;
}

export const STORAGE_KINDS = ["sqlite", "postgres"] as const;
export type StorageKind = (typeof STORAGE_KINDS)[number];

export const BUS_KINDS = ["none", "redis", "postgres"] as const;
export type BusKind = (typeof BUS_KINDS)[number];

export const LOG_LEVELS = ["fatal", "error", "warn", "info", "debug", "silent"] as const;
export type LogLevel = (typeof LOG_LEVELS)[number];

export const DEFAULTS = {
  host: "localhost",
  port: 8787,
  storage: "sqlite",
  dataFile: "tasklark-server.sqlite",
  origin: "tasklark://localhost",
  keepAliveSeconds: 15,
  clientTimeoutSeconds: 30,
  // The page keeps its batches under the shared table's body cap; a smaller setting refuses big batches.
  maxBodyBytes: WIRE_CAPS.bodyBytes,
  headersTimeoutSeconds: 10,
  requestTimeoutSeconds: 60,
  keepAliveTimeoutSeconds: 5,
  hubHandshakeSeconds: 10,
  // An office behind one address shares this.
  maxConnectionsPerAddress: 256,
  maxRequestsPerAccount: 32,
  maxHubConnectionsPerAccount: 16,
  // A person typing sends well under a kilobyte a second; a paste of ten thousand to-dos (a few MB in
  // batches of 256 KiB) fits the burst.
  uploadBytesPerSecond: 256 * 1024,
  uploadBurstBytes: 8 * 1024 * 1024,
  herePerSecond: 20,
  presenceIntervalMs: 150,
  bus: "none",
  heartbeatSeconds: 5,
  instanceTimeoutSeconds: 20,
  logLevel: "info",
} as const;

export const USAGE = `Usage: tasklark-server [--config FILE] [flags]

Flags (each overrides the same setting of the file):
  --host NAME            listen address (default ${DEFAULTS.host})
  --port N               listen port (default ${DEFAULTS.port}; 0 picks a free one)
  --tls-cert FILE        server certificate chain, PEM
  --tls-key FILE         private key of the certificate, PEM
  --storage sqlite|postgres  where the data is kept (default ${DEFAULTS.storage})
  --data FILE            SQLite data file (default ${DEFAULTS.dataFile})
  --postgres-url URL     the PostgreSQL database: postgresql://user@host/db or postgresql:///db?host=/socket/dir
  --origin ORIGIN        origin allowed for cross-origin requests (default ${DEFAULTS.origin})
  --issuer ISS           required "iss" of access tokens
  --audience AUD         required "aud" of access tokens
  --jwks URL|FILE        token signing keys: an https address or a JSON key set file
  --group ID|everyone    group id required in the "groups" claim, or everyone
  --tenant-id ID         sign-in settings handed to the program by /api/config
  --client-id ID
  --scope SCOPE
  --hub-key-file FILE    key of the hub's connection tokens, the same for every instance
  --bus none|redis|postgres  how instances tell each other of changes (default ${DEFAULTS.bus})
  --redis-url URL        the Redis of the bus: redis://host:port, rediss://… or unix:///path
  --log-level LEVEL      ${LOG_LEVELS.join(", ")} (default ${DEFAULTS.logLevel})
`;

const FLAGS: Readonly<Record<string, string>> = {
  "--host": "host",
  "--port": "port",
  "--tls-cert": "tlsCert",
  "--tls-key": "tlsKey",
  "--storage": "storage",
  "--data": "dataFile",
  "--postgres-url": "postgresUrl",
  "--origin": "origin",
  "--issuer": "issuer",
  "--audience": "audience",
  "--jwks": "jwks",
  "--group": "group",
  "--tenant-id": "signIn.tenantId",
  "--client-id": "signIn.clientId",
  "--scope": "signIn.scope",
  "--hub-key-file": "hubKeyFile",
  "--bus": "bus",
  "--redis-url": "redisUrl",
  "--log-level": "logLevel",
};

const FILE_KEYS = new Set([
  "host",
  "port",
  "tlsCert",
  "tlsKey",
  "storage",
  "dataFile",
  "postgresUrl",
  "origin",
  "issuer",
  "audience",
  "jwks",
  "group",
  "signIn",
  "keepAliveSeconds",
  "clientTimeoutSeconds",
  "maxBodyBytes",
  "headersTimeoutSeconds",
  "requestTimeoutSeconds",
  "keepAliveTimeoutSeconds",
  "hubHandshakeSeconds",
  "maxConnectionsPerAddress",
  "maxRequestsPerAccount",
  "maxHubConnectionsPerAccount",
  "uploadBytesPerSecond",
  "uploadBurstBytes",
  "herePerSecond",
  "presenceIntervalMs",
  "hubKeyFile",
  "bus",
  "redisUrl",
  "heartbeatSeconds",
  "instanceTimeoutSeconds",
  "logLevel",
]);
const PATH_KEYS = new Set(["tlsCert", "tlsKey", "dataFile", "hubKeyFile"]);

export class ConfigError extends Error {}

type Raw = Record<string, unknown>;

function isRecord(value: unknown): value is Raw {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readFile(path: string): Raw {
  let parsed: unknown;
  try {
    parsed = JSON.parse(readFileSync(path, "utf8"));
  } catch (error) {
    throw new ConfigError(`Can't read the configuration file ${path}: ${(error as Error).message}`);
  }
  if (!isRecord(parsed)) throw new ConfigError(`The configuration file ${path} must hold a JSON object`);
  const base = dirname(resolve(path));
  const out: Raw = {};
  for (const [key, value] of Object.entries(parsed)) {
    if (!FILE_KEYS.has(key)) throw new ConfigError(`Unknown setting "${key}" in ${path}`);
    out[key] = PATH_KEYS.has(key) && typeof value === "string" ? resolve(base, value) : value;
  }
  const jwks = out["jwks"];
  if (typeof jwks === "string" && !jwks.startsWith("https:") && !jwks.startsWith("http:")) {
    out["jwks"] = resolve(base, jwks);
  }
  return out;
}

function readFlags(args: readonly string[]): { file: string | undefined; values: Raw } {
  let file: string | undefined;
  const values: Raw = {};
  const signIn: Raw = {};
  for (let i = 0; i < args.length; i += 2) {
    const flag = args[i] as string;
    const value = args[i + 1];
    if (value === undefined) throw new ConfigError(`${flag} needs a value`);
    if (flag === "--config") {
      file = value;
      continue;
    }
    const key = FLAGS[flag];
    if (key === undefined) throw new ConfigError(`Unknown flag ${flag}`);
    if (key.startsWith("signIn.")) signIn[key.slice("signIn.".length)] = value;
    else if (PATH_KEYS.has(key)) values[key] = resolve(value);
    else if (key === "jwks" && !value.startsWith("https:") && !value.startsWith("http:"))
      values[key] = resolve(value);
    else values[key] = value;
  }
  if (Object.keys(signIn).length > 0) values["signIn"] = signIn;
  return { file, values };
}

function text(raw: Raw, key: string, fallback?: string): string {
  const value = raw[key] ?? fallback;
  if (value === undefined) throw new ConfigError(`The setting "${key}" is missing`);
  if (typeof value !== "string" || value.trim() === "")
    throw new ConfigError(`"${key}" must be a non-empty text`);
  return value;
}

function count(raw: Raw, key: string, fallback: number, min: number, max: number): number {
  const value = raw[key] ?? fallback;
  const number = typeof value === "string" && /^\d+$/.test(value) ? Number(value) : value;
  if (typeof number !== "number" || !Number.isSafeInteger(number) || number < min || number > max) {
    throw new ConfigError(`"${key}" must be a whole number from ${min} to ${max}`);
  }
  return number;
}

function jwksSource(value: string): JwksSource {
  if (value.startsWith("http:")) throw new ConfigError(`"jwks" must be an https address or a file`);
  if (!value.startsWith("https:")) return { kind: "file", path: value };
  try {
    return { kind: "url", url: new URL(value) };
  } catch {
    throw new ConfigError(`"jwks" is not a valid address: ${value}`);
  }
}

function signInSettings(value: unknown): SignInSettings {
  if (!isRecord(value))
    throw new ConfigError(`The setting "signIn" ({tenantId, clientId, scope}) is missing`);
  const settings = {
    tenantId: text(value, "tenantId"),
    clientId: text(value, "clientId"),
    scope: text(value, "scope"),
  };
  for (const key of Object.keys(value)) {
    if (!(key in settings)) throw new ConfigError(`Unknown sign-in setting "${key}"`);
  }
  return settings;
}

function originOf(value: string): string {
  // The Origin header carries scheme://host[:port] only; a trailing slash would never match it.
  if (!/^[a-z][a-z0-9+.-]*:\/\/[^/\s]+$/i.test(value)) {
    throw new ConfigError(`"origin" must look like scheme://host[:port], without a path: ${value}`);
  }
  return value;
}

function groupOf(value: string): string | null {
  return value === "everyone" ? null : value;
}

function hubKey(path: unknown): Buffer | null {
  if (path === undefined) return null;
  if (typeof path !== "string" || path === "") throw new ConfigError(`"hubKeyFile" must name a file`);
  let key: Buffer;
  try {
    key = Buffer.from(readFileSync(path, "utf8").trim());
  } catch (error) {
    throw new ConfigError(`Can't read the hub key file ${path}: ${(error as Error).message}`);
  }
  if (key.length < MIN_HUB_KEY_BYTES)
    throw new ConfigError(`The hub key in ${path} must be at least ${MIN_HUB_KEY_BYTES} characters long`);
  return key;
}

/** The setting's value, one of `kinds`. */
function oneOf<T extends string>(key: string, value: string, kinds: readonly T[]): T {
  const kind = kinds.find((known) => known === value);
  if (kind === undefined) throw new ConfigError(`"${key}" must be one of ${kinds.join(", ")}`);
  return kind;
}

function redisUrl(raw: Raw, bus: BusKind): string {
  if (bus !== "redis") return "";
  const value = text(raw, "redisUrl");
  if (!/^(rediss?:\/\/\S+|unix:\/\/\/\S+)$/.test(value))
    throw new ConfigError(`"redisUrl" must be redis://host:port, rediss://host:port or unix:///path`);
  return value;
}

function postgresUrl(raw: Raw, storage: StorageKind): string {
  if (storage !== "postgres") return "";
  const value = text(raw, "postgresUrl");
  if (!/^postgres(ql)?:\/\/\S*$/.test(value))
    throw new ConfigError(
      `"postgresUrl" must be postgresql://user@host:port/database or postgresql:///database?host=/dir`,
    );
  return value;
}

/** Reads the settings from the command line (and the file it names); throws ConfigError with a user text. */
export function loadConfig(args: readonly string[]): Config {
  const flags = readFlags(args);
  const fromFile = flags.file === undefined ? {} : readFile(flags.file);
  const raw: Raw = { ...fromFile, ...flags.values };
  if (isRecord(fromFile["signIn"]) && isRecord(flags.values["signIn"])) {
    raw["signIn"] = { ...fromFile["signIn"], ...flags.values["signIn"] };
  }
  const bus = oneOf("bus", text(raw, "bus", DEFAULTS.bus), BUS_KINDS);
  const storage = oneOf("storage", text(raw, "storage", DEFAULTS.storage), STORAGE_KINDS);
  const config: Config = {
    host: text(raw, "host", DEFAULTS.host),
    port: count(raw, "port", DEFAULTS.port, 0, 65535),
    tlsCert: text(raw, "tlsCert"),
    tlsKey: text(raw, "tlsKey"),
    storage,
    dataFile: text(raw, "dataFile", resolve(DEFAULTS.dataFile)),
    postgresUrl: postgresUrl(raw, storage),
    origin: originOf(text(raw, "origin", DEFAULTS.origin)),
    issuer: text(raw, "issuer"),
    audience: text(raw, "audience"),
    jwks: jwksSource(text(raw, "jwks")),
    group: groupOf(text(raw, "group")),
    signIn: signInSettings(raw["signIn"]),
    keepAliveSeconds: count(raw, "keepAliveSeconds", DEFAULTS.keepAliveSeconds, 1, 3600),
    clientTimeoutSeconds: count(raw, "clientTimeoutSeconds", DEFAULTS.clientTimeoutSeconds, 2, 7200),
    maxBodyBytes: count(raw, "maxBodyBytes", DEFAULTS.maxBodyBytes, 1024, 64 * 1024 * 1024),
    headersTimeoutSeconds: count(raw, "headersTimeoutSeconds", DEFAULTS.headersTimeoutSeconds, 1, 600),
    requestTimeoutSeconds: count(raw, "requestTimeoutSeconds", DEFAULTS.requestTimeoutSeconds, 1, 3600),
    keepAliveTimeoutSeconds: count(raw, "keepAliveTimeoutSeconds", DEFAULTS.keepAliveTimeoutSeconds, 1, 600),
    hubHandshakeSeconds: count(raw, "hubHandshakeSeconds", DEFAULTS.hubHandshakeSeconds, 1, 600),
    maxConnectionsPerAddress: count(
      raw,
      "maxConnectionsPerAddress",
      DEFAULTS.maxConnectionsPerAddress,
      1,
      1_000_000,
    ),
    maxRequestsPerAccount: count(raw, "maxRequestsPerAccount", DEFAULTS.maxRequestsPerAccount, 1, 100_000),
    maxHubConnectionsPerAccount: count(
      raw,
      "maxHubConnectionsPerAccount",
      DEFAULTS.maxHubConnectionsPerAccount,
      1,
      100_000,
    ),
    uploadBytesPerSecond: count(raw, "uploadBytesPerSecond", DEFAULTS.uploadBytesPerSecond, 1024, 2 ** 40),
    uploadBurstBytes: count(raw, "uploadBurstBytes", DEFAULTS.uploadBurstBytes, 1024, 2 ** 40),
    herePerSecond: count(raw, "herePerSecond", DEFAULTS.herePerSecond, 1, 100_000),
    presenceIntervalMs: count(raw, "presenceIntervalMs", DEFAULTS.presenceIntervalMs, 0, 60_000),
    hubKey: hubKey(raw["hubKeyFile"]),
    bus,
    redisUrl: redisUrl(raw, bus),
    heartbeatSeconds: count(raw, "heartbeatSeconds", DEFAULTS.heartbeatSeconds, 1, 60),
    instanceTimeoutSeconds: count(raw, "instanceTimeoutSeconds", DEFAULTS.instanceTimeoutSeconds, 2, 600),
    logLevel: oneOf("logLevel", text(raw, "logLevel", DEFAULTS.logLevel), LOG_LEVELS),
  };
  if (config.bus === "postgres" && config.storage !== "postgres")
    throw new ConfigError(`"bus": "postgres" needs "storage": "postgres" (it uses the same database)`);
  if (config.instanceTimeoutSeconds <= config.heartbeatSeconds)
    throw new ConfigError(`"instanceTimeoutSeconds" must be longer than "heartbeatSeconds"`);
  if (config.headersTimeoutSeconds > config.requestTimeoutSeconds)
    throw new ConfigError(`"headersTimeoutSeconds" must not be longer than "requestTimeoutSeconds"`);
  return config;
}
