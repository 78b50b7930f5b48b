// A hub whose connection is built on its first start, from a client loaded then: until that start it
// keeps the handlers it is given and reads as disconnected.

import type { HubConnectionState } from "@microsoft/signalr";
import type { HubLike } from "./hubConnection";

type Registration = (hub: HubLike) => void;

const DISCONNECTED = "Disconnected" as HubConnectionState;

export function lazyHub(build: () => Promise<HubLike>): HubLike {
  let real: HubLike | null = null;
  let building: Promise<HubLike> | null = null;
  let stopped = false;
  const registrations: Registration[] = [];
  const register = (registration: Registration) => {
    if (real) registration(real);
    else registrations.push(registration);
  };
  return {
    get state() {
      return real?.state ?? DISCONNECTED;
    },
    on: (name: string, handler: (...args: unknown[]) => void) => register((hub) => hub.on(name, handler)),
    onclose: (handler) => register((hub) => hub.onclose(handler)),
    onreconnecting: (handler) => register((hub) => hub.onreconnecting(handler)),
    onreconnected: (handler) => register((hub) => hub.onreconnected(handler)),
    async start() {
      stopped = false;
      if (!real) {
        building ??= build().then((hub) => {
          for (const registration of registrations.splice(0)) registration(hub);
          real = hub;
          return hub;
        });
        // A failed load may be tried again at the next start.
        await building.catch((error: unknown) => {
          building = null;
          throw error;
        });
        // Stopped while the client was loading: as a connection stopped while it starts.
        if (stopped) throw new Error("The connection was stopped during negotiation.");
      }
      await (real as HubLike | null)?.start();
    },
    stop: async () => {
      stopped = true;
      await real?.stop();
    },
    invoke: <T = unknown>(name: string, ...args: unknown[]) =>
      real ? real.invoke<T>(name, ...args) : Promise.reject(new Error("The hub is not connected.")),
  } as HubLike;
}
