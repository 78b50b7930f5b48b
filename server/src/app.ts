// Puts the pieces together: HTTPS, CORS for the program's origin, the token check, the REST routes and
// the hub's WebSocket upgrade.

import { readFileSync } from "node:fs";
import type { IncomingMessage } from "node:http";
import type { AddressInfo } from "node:net";
import type { Duplex } from "node:stream";
import cors from "@fastify/cors";
import Fastify, { LogController } from "fastify";
import type { FastifyInstance } from "fastify";
import { bearerToken, tokenVerifier } from "./auth/tokens.ts";
import type { TokenVerifier } from "./auth/tokens.ts";
import type { Config } from "./config.ts";
import { SyncService } from "./domain/service.ts";
import { authenticate } from "./http/auth.ts";
import { pacedDrainPerAccount } from "./http/pacedDrain.ts";
import { bodyBudgetPerAccount, capConnectionsPerAddress, requestsPerAccount } from "./http/connections.ts";
import { cappedJsonBodies } from "./http/bodyReader.ts";
import { errorHandler, sendRefusal } from "./http/errors.ts";
import { apiRoutes, configRoute } from "./http/routes.ts";
import { openBus } from "./bus/open.ts";
import { generatedHubKey } from "./hub/connectionTokens.ts";
import { HUB_PATH, Hub } from "./hub/hub.ts";
import { openPostgresStorage } from "./storage/postgres.ts";
import { openSqliteStorage } from "./storage/sqlite.ts";

/** The request headers a page may send: ours, and those the official hub client adds. */
const ALLOWED_HEADERS = ["Authorization", "Content-Type", "X-Requested-With", "X-SignalR-User-Agent"];

export interface RunningServer {
  /** https://host:port of the listening server. */
  readonly url: string;
  readonly app: FastifyInstance;
  close(): Promise<void>;
}

/** A URL's path without its query: queries may carry an access token and are never logged. */
export function pathOnly(url: string | undefined): string {
  const path = (url ?? "").split("?")[0] ?? "";
  return path.length > 200 ? `${path.slice(0, 200)}…` : path;
}

function refuseUpgrade(socket: Duplex, status: number, reason: string, error: string): void {
  const body = JSON.stringify({ error });
  socket.end(
    `HTTP/1.1 ${status} ${reason}\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(body)}\r\n` +
      `Connection: close\r\n\r\n${body}`,
  );
}

async function upgrade(
  request: IncomingMessage,
  socket: Duplex,
  head: Buffer,
  context: { config: Config; verify: TokenVerifier; hub: Hub; service: SyncService },
): Promise<void> {
  const url = new URL(request.url ?? "/", "https://localhost");
  if (url.pathname !== HUB_PATH) return refuseUpgrade(socket, 404, "Not Found", "Nothing to upgrade here.");
  // Browsers send their origin with every WebSocket; only the program's own page may open one.
  const origin = request.headers.origin;
  if (origin !== undefined && origin !== context.config.origin) {
    return refuseUpgrade(socket, 403, "Forbidden", "This origin may not connect.");
  }
  const token =
    bearerToken(request.headers.authorization) ?? url.searchParams.get("access_token") ?? undefined;
  if (token === undefined || token === "")
    return refuseUpgrade(socket, 401, "Unauthorized", "An access token is needed.");
  const check = await context.verify(token);
  if (!check.ok)
    return refuseUpgrade(
      socket,
      check.status,
      check.status === 403 ? "Forbidden" : "Unauthorized",
      check.error,
    );
  context.service.seen(check.caller);
  const id = url.searchParams.get("id");
  if (!context.hub.accept(request, socket, head, { caller: check.caller, expires: check.expires, id })) {
    return refuseUpgrade(socket, 404, "Not Found", "No such connection; negotiate again.");
  }
}

export async function startServer(config: Config): Promise<RunningServer> {
  const storage = await (config.storage === "postgres"
    ? openPostgresStorage(config.postgresUrl)
    : openSqliteStorage(config.dataFile));
  const service = await SyncService.open(storage);
  const verify = tokenVerifier(config);
  const app = Fastify({
    https: {
      cert: readFileSync(config.tlsCert),
      key: readFileSync(config.tlsKey),
      // Every stage of a request has a time limit: the TLS handshake and the headers, the whole request,
      // the idle time between requests; they are checked every second.
      handshakeTimeout: config.headersTimeoutSeconds * 1000,
      headersTimeout: config.headersTimeoutSeconds * 1000,
      connectionsCheckingInterval: 1000,
    },
    requestTimeout: config.requestTimeoutSeconds * 1000,
    keepAliveTimeout: config.keepAliveTimeoutSeconds * 1000,
    bodyLimit: config.maxBodyBytes,
    forceCloseConnections: true,
    // One line per answered request, written below, with the path only (never the query).
    logController: new LogController({ disableRequestLogging: true }),
    logger: { level: config.logLevel },
  });
  const hub = new Hub({
    keepAliveMs: config.keepAliveSeconds * 1000,
    clientTimeoutMs: config.clientTimeoutSeconds * 1000,
    handshakeTimeoutMs: config.hubHandshakeSeconds * 1000,
    maxConnectionsPerUser: config.maxHubConnectionsPerAccount,
    herePerSecond: config.herePerSecond,
    presenceIntervalMs: config.presenceIntervalMs,
    members: (id) => service.members(id),
    workspacesOf: (user) => service.workspacesOf(user),
    connectionKey: config.hubKey ?? generatedHubKey(),
    bus: openBus(config, (text) => app.log.warn(text)),
    peers: { heartbeatMs: config.heartbeatSeconds * 1000, timeoutMs: config.instanceTimeoutSeconds * 1000 },
    versionsOf: (user) => storage.workspacesOf(user),
    versionSeen: (id, version) => service.versionSeen(id, version),
    busRestored: () => service.forgetKept(),
    onError: (error) => app.log.error({ err: { message: (error as Error).message } }, "hub failed"),
  });
  service.listen(hub);
  capConnectionsPerAddress(app.server, config.maxConnectionsPerAddress);

  // Bodies are JSON or nothing: a text body is refused as a wrong media type, not read as a string.
  app.removeContentTypeParser("text/plain");
  cappedJsonBodies(app, config.maxBodyBytes);
  app.decorateRequest("caller", null);
  app.setErrorHandler(errorHandler);
  app.setNotFoundHandler((_request, reply) => sendRefusal(reply, 404, "Not found."));
  app.addHook("onResponse", async (request, reply) => {
    request.log.info(
      {
        method: request.method,
        path: pathOnly(request.url),
        status: reply.statusCode,
        ms: Math.round(reply.elapsedTime),
      },
      "request",
    );
  });
  await app.register(cors, {
    origin: (origin, callback) => callback(null, origin === config.origin),
    methods: ["GET", "POST", "PUT", "DELETE"],
    allowedHeaders: ALLOWED_HEADERS,
    credentials: false,
    maxAge: 600,
  });
  configRoute(app, config.signIn);
  await app.register(async (scope) => {
    scope.addHook(
      "onRequest",
      authenticate(verify, service, {
        admit: requestsPerAccount(config.maxRequestsPerAccount),
        upload: bodyBudgetPerAccount(config.uploadBytesPerSecond, config.uploadBurstBytes),
        drainRefused: pacedDrainPerAccount(config.uploadBytesPerSecond),
        maxBodyBytes: config.maxBodyBytes,
      }),
    );
    apiRoutes(scope, service, hub);
  });

  app.server.on("upgrade", (request: IncomingMessage, socket: Duplex, head: Buffer) => {
    socket.on("error", () => socket.destroy());
    upgrade(request, socket, head, { config, verify, hub, service }).catch((error: unknown) => {
      app.log.error({ err: { message: (error as Error).message } }, "hub upgrade failed");
      socket.destroy();
    });
  });

  await hub.start();
  await app.listen({ host: config.host, port: config.port });
  const address = app.server.address() as AddressInfo;
  const host = address.family === "IPv6" ? `[${address.address}]` : address.address;
  const shownHost = config.host === "localhost" ? "localhost" : host;

  let closing: Promise<void> | undefined;
  return {
    url: `https://${shownHost}:${address.port}`,
    app,
    close() {
      closing ??= (async () => {
        await hub.close();
        await app.close();
        await service.drain();
        await storage.close();
      })();
      return closing;
    },
  };
}
