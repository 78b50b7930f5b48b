// A test file's real sync server and the Chromium that trusts its certificate: started before the
// file's tests and stopped after them.
import { chromium, test, type Browser } from "@playwright/test";
import { startSyncServer, type SyncServer } from "./syncServer";

export interface ServerAndBrowser {
  readonly server: SyncServer;
  readonly browser: Browser;
}

/** `origin`: the page origin the server allows. The fields are set once the file's tests start. */
export function serverAndBrowser(origin: string): ServerAndBrowser {
  const held: { server?: SyncServer; browser?: Browser } = {};
  test.beforeAll(async () => {
    const server = await startSyncServer(origin);
    held.server = server;
    const launch = test.info().project.use.launchOptions ?? {};
    held.browser = await chromium.launch({ ...launch, args: [...(launch.args ?? []), server.trustFlag] });
  });
  test.afterAll(async () => {
    await held.browser?.close();
    await held.server?.dispose();
  });
  const started = <T>(value: T | undefined): T => {
    if (value === undefined) throw new Error("the sync server and browser start with the file's tests");
    return value;
  };
  return {
    get server() {
      return started(held.server);
    },
    get browser() {
      return started(held.browser);
    },
  };
}
