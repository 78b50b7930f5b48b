// The page's one sync client, on the build's server address and the shell's host commands.

import { SyncClient } from "./SyncClient";

export const syncClient = new SyncClient();
export const syncApi = syncClient.api;
export const apiRequest = syncClient.apiRequest.bind(syncClient);
export const fetchAccount = syncClient.fetchAccount.bind(syncClient);
export const signInWithServerConfig = syncClient.signInWithServerConfig.bind(syncClient);
export const signOutOfHost = syncClient.signOutOfHost.bind(syncClient);
export const getAccessToken = syncClient.getAccessToken.bind(syncClient);
