// The bus the settings name.

import type { Config } from "../config.ts";
import { NoBus } from "./bus.ts";
import type { Bus } from "./bus.ts";
import { PostgresBus } from "./postgres.ts";
import { RedisBus } from "./redis.ts";

export function openBus(config: Config, log: (text: string) => void): Bus {
  switch (config.bus) {
    case "none":
      return new NoBus();
    case "redis":
      return new RedisBus(config.redisUrl, log);
    case "postgres":
      return new PostgresBus(config.postgresUrl, log);
  }
}
