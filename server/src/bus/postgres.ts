// The bus over PostgreSQL LISTEN/NOTIFY, for deployments without Redis: one channel every instance
// listens on. What one turn of the event loop sends goes out together after it (the changes it tells of
// are committed by then), packed into as few notifications as fit PostgreSQL's payload limit.

import pg from "pg";
import type { Bus, BusListener, Note } from "./bus.ts";
import { packItems, readPayload } from "./packing.ts";
import type { Item } from "./packing.ts";
import { newInstanceId } from "./wire.ts";

const CHANNEL = "tasklark_bus";
/** Back off this long before connecting again after the connection is lost. */
const RECONNECT_MS = 500;

export class PostgresBus implements Bus {
  readonly instance = newInstanceId();
  private readonly followed = new Set<string>();
  private listener: BusListener | undefined;
  private listening: pg.Client | undefined;
  private readonly sender: pg.Pool;
  private queue: Item[] = [];
  private scheduled = false;
  private cut = false;
  private closed = false;

  constructor(
    private readonly connectionString: string,
    private readonly log: (text: string) => void,
  ) {
    this.sender = new pg.Pool({ connectionString, max: 1 });
    this.sender.on("error", () => {});
  }

  async start(listener: BusListener): Promise<void> {
    this.listener = listener;
    await this.listen();
  }

  follow(user: string, following: boolean): void {
    if (following) this.followed.add(user);
    else this.followed.delete(user);
  }

  toUsers(users: readonly string[], text: string): void {
    if (users.length > 0) this.push({ users, text });
  }

  tell(note: Note): void {
    this.push({ note });
  }

  async close(): Promise<void> {
    this.flush();
    this.closed = true;
    this.listener = undefined;
    await Promise.allSettled([this.listening?.end(), this.sender.end()]);
  }

  private push(item: Item): void {
    this.queue.push(item);
    if (this.scheduled) return;
    this.scheduled = true;
    setImmediate(() => this.flush());
  }

  private flush(): void {
    this.scheduled = false;
    if (this.queue.length === 0) return;
    const items = this.queue;
    this.queue = [];
    // Lost while the bus is cut: what they told is announced anew once it is back.
    for (const payload of packItems(this.instance, items))
      this.sender.query("SELECT pg_notify($1, $2)", [CHANNEL, payload]).catch(() => {});
  }

  private async listen(): Promise<void> {
    const client = new pg.Client({ connectionString: this.connectionString });
    client.on("error", () => {});
    client.on("end", () => this.lost(client));
    client.on("notification", (message) => {
      if (message.channel === CHANNEL && message.payload !== undefined) this.receive(message.payload);
    });
    await client.connect();
    await client.query(`LISTEN ${CHANNEL}`);
    this.listening = client;
  }

  private lost(client: pg.Client): void {
    if (this.closed || client !== this.listening) return;
    this.listening = undefined;
    if (!this.cut) this.log("The connection to the bus (PostgreSQL) is lost; reconnecting.");
    this.cut = true;
    const retry = (): void => {
      if (this.closed) return;
      this.listen().then(
        () => {
          this.cut = false;
          this.log("The connection to the bus (PostgreSQL) is back.");
          this.listener?.restored();
        },
        () => setTimeout(retry, RECONNECT_MS).unref(),
      );
    };
    setTimeout(retry, RECONNECT_MS).unref();
  }

  private receive(payload: string): void {
    const read = readPayload(payload);
    if (read === null || read.from === this.instance || this.listener === undefined) return;
    for (const item of read.items) {
      if ("note" in item) this.listener.note(read.from, item.note);
      else for (const user of item.users) if (this.followed.has(user)) this.listener.frame(user, item.text);
    }
  }
}
