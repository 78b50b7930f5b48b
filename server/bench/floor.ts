// The benchmark's floor: bare Node https and ws doing the same fan-out as the server, and nothing else.
// It speaks just enough of the REST calls and the hub for the load threads (negotiate, the handshake,
// pings, `changed` with the version), keeps workspaces in memory, and answers every batch and pull with
// the workspace's snapshot, compressed as the server compresses it, made once per version. It checks
// no token (it reads the user from it), validates and applies nothing and stores nothing: what the real
// server costs above it is its own work. Run by the benchmark: node --import tsx bench/floor.ts CERT KEY

import { readFileSync } from "node:fs";
import { createServer } from "node:https";
import type { IncomingMessage, ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { randomBytes } from "node:crypto";
import { WebSocketServer } from "ws";
import type { WebSocket } from "ws";
import { EncodedText, chooseEncoding } from "../src/http/encoding.ts";

const RS = "\u001e";
const [cert, key] = process.argv.slice(2);
if (cert === undefined || key === undefined) throw new Error("usage: floor.ts CERT KEY");

interface Workspace {
  readonly id: string;
  readonly name: string;
  readonly owner: string;
  readonly members: string[];
  version: number;
  readonly todos: string;
  answer: EncodedText;
}

const workspaces = new Map<string, Workspace>();
const byUser = new Map<string, Set<WebSocket>>();
let version = 0;

function userOf(token: string | null | undefined): string {
  const payload = token?.split(".")[1];
  if (payload === undefined) return "";
  return String((JSON.parse(Buffer.from(payload, "base64url").toString()) as { oid?: string }).oid ?? "");
}

const bearer = (request: IncomingMessage) => /^Bearer (\S+)$/.exec(request.headers.authorization ?? "")?.[1];

function answerOf(workspace: Workspace): EncodedText {
  const { id, name, owner, members } = workspace;
  const head = JSON.stringify({ id, name, owner, members, version: workspace.version });
  return new EncodedText(`${head.slice(0, -1)},"todos":${workspace.todos}}`);
}

async function send(request: IncomingMessage, response: ServerResponse, text: EncodedText): Promise<void> {
  const { body, encoding } = await text.body(chooseEncoding(request.headers["accept-encoding"]));
  response.writeHead(200, {
    "Content-Type": "application/json; charset=utf-8",
    Vary: "Accept-Encoding",
    ...(encoding === "identity" ? {} : { "Content-Encoding": encoding }),
  });
  response.end(body);
}

function readBody(request: IncomingMessage): Promise<string> {
  return new Promise((resolve) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks).toString()));
  });
}

async function handle(request: IncomingMessage, response: ServerResponse): Promise<void> {
  const path = (request.url ?? "").split("?")[0] ?? "";
  const user = userOf(bearer(request));
  const body = request.method === "POST" ? await readBody(request) : "";
  if (path === "/api/changes/negotiate") {
    response.writeHead(200, { "Content-Type": "application/json" });
    response.end(
      JSON.stringify({
        connectionId: randomBytes(18).toString("base64url"),
        connectionToken: randomBytes(18).toString("base64url"),
        negotiateVersion: 1,
        availableTransports: [{ transport: "WebSockets", transferFormats: ["Text", "Binary"] }],
      }),
    );
    return;
  }
  if (path === "/api/workspaces" && request.method === "POST") {
    const made = JSON.parse(body) as { id: string; name: string; members: string[]; todos: unknown };
    const workspace: Workspace = {
      id: made.id,
      name: made.name,
      owner: user,
      members: [user, ...made.members],
      version: ++version,
      todos: JSON.stringify(made.todos),
      answer: new EncodedText(""),
    };
    workspace.answer = answerOf(workspace);
    workspaces.set(workspace.id, workspace);
    return send(request, response, workspace.answer);
  }
  const match = /^\/api\/workspaces\/([^/]+)(\/ops)?$/.exec(path);
  const workspace = match?.[1] === undefined ? undefined : workspaces.get(match[1]);
  if (workspace === undefined) {
    response.writeHead(404).end();
    return;
  }
  if (match?.[2] !== undefined) {
    JSON.parse(body);
    workspace.version = ++version;
    workspace.answer = answerOf(workspace);
    const changed =
      JSON.stringify({ type: 1, target: "changed", arguments: [workspace.id, workspace.version] }) + RS;
    for (const member of workspace.members)
      for (const socket of byUser.get(member) ?? []) socket.send(changed);
  }
  return send(request, response, workspace.answer);
}

const server = createServer({ cert: readFileSync(cert), key: readFileSync(key) }, (request, response) => {
  handle(request, response).catch(() => response.destroy());
});
const sockets = new WebSocketServer({ noServer: true });
server.on("upgrade", (request: IncomingMessage, socket, head) => {
  const url = new URL(request.url ?? "/", "https://localhost");
  const user = userOf(bearer(request) ?? url.searchParams.get("access_token"));
  sockets.handleUpgrade(request, socket, head, (ws) => {
    let handshaken = false;
    ws.on("message", () => {
      if (handshaken) return;
      handshaken = true;
      ws.send("{}" + RS);
      let set = byUser.get(user);
      if (set === undefined) byUser.set(user, (set = new Set()));
      set.add(ws);
    });
    ws.on("close", () => byUser.get(user)?.delete(ws));
  });
});
const ping = JSON.stringify({ type: 6 }) + RS;
setInterval(() => {
  for (const set of byUser.values()) for (const socket of set) socket.send(ping);
}, 15_000).unref();
server.listen(0, "localhost", () => {
  console.log(`tasklark-server listening on https://localhost:${(server.address() as AddressInfo).port}`);
});
process.on("SIGTERM", () => process.exit(0));
