// A TCP relay in front of the sync server that counts the bytes each way: what the pages send and
// receive on the wire, TLS records, headers and hub frames included.
import { createServer, connect, type AddressInfo, type Socket } from "node:net";

export interface WireCounter {
  /** The server's address with the relay's port (the certificate names the host, not the port). */
  readonly url: string;
  /** Bytes from the pages to the server and back, since the relay started. */
  bytes(): { readonly up: number; readonly down: number };
  close(): Promise<void>;
}

export async function countWire(serverUrl: string): Promise<WireCounter> {
  const target = new URL(serverUrl);
  let up = 0;
  let down = 0;
  const sockets = new Set<Socket>();
  const relay = createServer((client) => {
    const server = connect(Number(target.port), target.hostname);
    for (const socket of [client, server]) {
      sockets.add(socket);
      socket.on("close", () => sockets.delete(socket));
      socket.on("error", () => {
        client.destroy();
        server.destroy();
      });
    }
    client.on("data", (chunk: Buffer) => (up += chunk.length));
    server.on("data", (chunk: Buffer) => (down += chunk.length));
    client.pipe(server);
    server.pipe(client);
  });
  await new Promise<void>((done) => relay.listen(0, "localhost", done));
  const url = new URL(serverUrl);
  url.port = String((relay.address() as AddressInfo).port);
  return {
    url: url.origin,
    bytes: () => ({ up, down }),
    close: () =>
      new Promise((done) => {
        for (const socket of sockets) socket.destroy();
        relay.close(() => done());
      }),
  };
}
