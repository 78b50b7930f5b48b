// The bus over Redis pub/sub: a channel per user for the frames of that user's connections (an instance
// listens to the users it has connections of), one channel for the notes all instances hear.

import { Redis } from "ioredis";
import type { Bus, BusListener, Note } from "./bus.ts";
import { newInstanceId, readNote, unwrap, wrap } from "./wire.ts";

const PREFIX = "tasklark:";
const NOTES = `${PREFIX}notes`;
const USER = `${PREFIX}user:`;

/** `redis://…`, `rediss://…`, or `unix:///path/to/redis.sock`. */
export function redisOptions(url: string): { path: string } | string {
  return url.startsWith("unix:") ? { path: new URL(url).pathname } : url;
}

export class RedisBus implements Bus {
  readonly instance = newInstanceId();
  private readonly publisher: Redis;
  private readonly subscriber: Redis;
  private listener: BusListener | undefined;
  private cut = false;

  constructor(
    url: string,
    private readonly log: (text: string) => void,
  ) {
    const target = redisOptions(url);
    // Nothing is queued while the connection is down: what would be sent late is announced anew after.
    const options = { enableOfflineQueue: false, maxRetriesPerRequest: 1, lazyConnect: true };
    this.publisher =
      typeof target === "string" ? new Redis(target, options) : new Redis({ ...target, ...options });
    const subscriber = { lazyConnect: true, autoResubscribe: true };
    this.subscriber =
      typeof target === "string" ? new Redis(target, subscriber) : new Redis({ ...target, ...subscriber });
  }

  async start(listener: BusListener): Promise<void> {
    this.listener = listener;
    for (const connection of [this.publisher, this.subscriber]) connection.on("error", () => {});
    this.subscriber.on("close", () => {
      if (this.cut || this.listener === undefined) return;
      this.cut = true;
      this.log("The connection to the bus (Redis) is lost; reconnecting.");
    });
    this.subscriber.on("ready", () => {
      if (!this.cut) return;
      // After the ping the subscriptions are in force again: nothing sent from then on is missed.
      this.subscriber.ping().then(
        () => {
          if (!this.cut) return;
          this.cut = false;
          this.log("The connection to the bus (Redis) is back.");
          this.listener?.restored();
        },
        () => {},
      );
    });
    this.subscriber.on("messageBuffer", (channel: Buffer, message: Buffer) => this.receive(channel, message));
    await Promise.all([this.publisher.connect(), this.subscriber.connect()]);
    await this.subscriber.subscribe(NOTES);
  }

  follow(user: string, following: boolean): void {
    const channel = USER + user;
    (following ? this.subscriber.subscribe(channel) : this.subscriber.unsubscribe(channel)).catch(() => {});
  }

  toUsers(users: readonly string[], text: string): void {
    if (users.length === 0) return;
    const message = wrap(this.instance, text);
    const pipeline = this.publisher.pipeline();
    for (const user of users) pipeline.publish(USER + user, message);
    pipeline.exec().catch(() => {});
  }

  tell(note: Note): void {
    this.publisher.publish(NOTES, wrap(this.instance, JSON.stringify(note))).catch(() => {});
  }

  async close(): Promise<void> {
    this.listener = undefined;
    await Promise.allSettled([this.publisher.quit(), this.subscriber.quit()]);
  }

  private receive(channelBytes: Buffer, messageBytes: Buffer): void {
    const message = unwrap(messageBytes.toString("utf8"));
    if (message === null || message.from === this.instance || this.listener === undefined) return;
    const channel = channelBytes.toString("utf8");
    if (channel === NOTES) {
      const note = readNote(message.text);
      if (note !== null) this.listener.note(message.from, note);
    } else if (channel.startsWith(USER)) {
      this.listener.frame(channel.slice(USER.length), message.text);
    }
  }
}
