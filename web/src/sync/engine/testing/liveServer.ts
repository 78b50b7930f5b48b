// The real sync server for tests and benchmarks in Node, with the certificate of the run's test
// authority (which the Node process trusts through NODE_EXTRA_CA_CERTS, see testAuthority.ts).

import { startSyncServer, type SyncServer } from "../../../../tests/browser/syncServer";

export type LiveServer = SyncServer;

export const startLiveServer = (tlsDir: string): Promise<LiveServer> => startSyncServer(undefined, tlsDir);
