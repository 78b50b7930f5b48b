// The real server for one test file: started before its tests with the run's test authority (made by
// testAuthority.ts as Vitest's global setup), disposed after them.
import { afterAll, beforeAll } from "vitest";
import { startLiveServer, type LiveServer } from "./liveServer";
import { TLS_DIR_VARIABLE } from "./testAuthority";

export function liveServerForFile(): () => LiveServer {
  let server: LiveServer | undefined;
  beforeAll(async () => {
    const dir = process.env[TLS_DIR_VARIABLE];
    if (dir === undefined) throw new Error("the test authority is made by testing/testAuthority.ts");
    server = await startLiveServer(dir);
  });
  afterAll(async () => {
    await server?.dispose();
  });
  return () => {
    if (server === undefined) throw new Error("the live server starts before the tests");
    return server;
  };
}
