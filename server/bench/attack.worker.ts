// One attacker of the attack benchmark, in a thread of its own so that its flood does not hold up the
// legitimate member's clock. It attacks until told to stop, then reports what it did.

import { connect as tcpConnect } from "node:net";
import type { Socket } from "node:net";
import { connect as tlsConnect } from "node:tls";
import { parentPort, workerData } from "node:worker_threads";
import type { HubConnection } from "@microsoft/signalr";
import { call, hubConnection } from "../tests/support/client.ts";
import { chainAndDelete } from "./attackBatches.ts";

export type AttackKind = "chain" | "slowBody" | "slowHeaders" | "hubFlood" | "hereFlood";

export interface AttackData {
  readonly kind: AttackKind;
  readonly url: string;
  readonly token: string;
  /** A workspace the attacker is a member of. */
  readonly workspace: string;
}

const data = workerData as AttackData;
const port = parentPort;
if (port === null) throw new Error("runs as a worker thread");
let stopping = false;
let done = 0;
const sockets = new Set<Socket>();
const { hostname, port: serverPort } = new URL(data.url);

/** A TCP connection from another loopback address than the legitimate member's. */
function connection(secure: boolean): Socket {
  const tcp = tcpConnect({ host: hostname, port: Number(serverPort), localAddress: "127.0.0.2" });
  const socket = secure ? tlsConnect({ socket: tcp, servername: "localhost" }) : tcp;
  sockets.add(socket);
  socket.on("error", () => undefined);
  socket.once("close", () => sockets.delete(socket));
  return socket;
}

/**
 * Keeps `count` connections open, each stalling as `stall` makes it; a closed one is opened again a second
 * later, as a client trying again would.
 */
async function holdOpen(count: number, stall: (socket: Socket) => void, secure: boolean): Promise<void> {
  const open = (): void => {
    if (stopping) return;
    const socket = connection(secure);
    socket.once(secure ? "secureConnect" : "connect", () => stall(socket));
    socket.once("close", () => {
      done += 1;
      setTimeout(open, 1_000);
    });
  };
  for (let n = 0; n < count; n += 1) open();
}

async function attack(): Promise<void> {
  switch (data.kind) {
    case "chain": {
      const ops = chainAndDelete(5_000);
      while (!stopping) {
        await call(data.url, "POST", `/workspaces/${data.workspace}/ops`, {
          token: data.token,
          body: { ops },
        });
        done += 1;
      }
      return;
    }
    case "slowBody":
      return holdOpen(
        200,
        (socket) =>
          socket.write(
            `POST /api/workspaces/${data.workspace}/ops HTTP/1.1\r\nHost: localhost\r\n` +
              `Authorization: Bearer ${data.token}\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n{`,
          ),
        true,
      );
    case "slowHeaders":
      return holdOpen(
        2_000,
        // The first byte of a TLS record, and nothing after it.
        (socket) => socket.write(Buffer.from([0x16])),
        false,
      );
    case "hubFlood": {
      const hubs: HubConnection[] = [];
      while (!stopping) {
        const hub = hubConnection(data.url, () => data.token);
        await hub.start().then(
          () => hubs.push(hub),
          () => undefined,
        );
        done += 1;
        if (hubs.length > 200) await hubs.shift()?.stop();
      }
      await Promise.all(hubs.map((hub) => hub.stop()));
      return;
    }
    case "hereFlood": {
      const hub = hubConnection(data.url, () => data.token);
      await hub.start();
      while (!stopping) {
        const sends: Promise<void>[] = [];
        for (let n = 0; n < 100; n += 1) sends.push(hub.send("Here", data.workspace, (done += 1) % 7));
        await Promise.all(sends);
        await new Promise((tick) => setImmediate(tick));
      }
      await hub.stop();
      return;
    }
  }
}

const running = attack();
port.once("message", () => {
  stopping = true;
  void running.then(() => {
    for (const socket of sockets) socket.destroy();
    port.postMessage({ done });
  });
});
port.postMessage({ started: true });
