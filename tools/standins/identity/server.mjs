#!/usr/bin/env node
// The identity platform's stand-in for tests and the local demo. See README.md.
//   node server.mjs CONFIG.json
import fs from "node:fs";
import https from "node:https";
import { createApp } from "./app.mjs";
import { makeSigner } from "./tokens.mjs";

const DEFAULTS = {
  host: "127.0.0.1",
  port: 0,
  tenant: "tasklark-test-tenant",
  client_id: "6f1c1d1e-0000-4000-8000-00000000c11d",
  audience: "api://tasklark-sync",
  access_token_seconds: 3600,
  slow_ms: 120000,
  person: {
    oid: "0f5e2f4c-1111-4222-8333-444455556666",
    name: "Test Person",
    preferred_username: "test.person@example.org",
    groups: ["tasklark-members"],
  },
};

const file = process.argv[2];
if (!file) {
  process.stderr.write("usage: server.mjs CONFIG.json\n");
  process.exit(2);
}
const given = JSON.parse(fs.readFileSync(file, "utf8"));
const config = { ...DEFAULTS, ...given, person: { ...DEFAULTS.person, ...given.person } };
if (!config.tls_dir) {
  process.stderr.write("the configuration needs tls_dir (a folder made by make-test-ca.sh)\n");
  process.exit(2);
}

const app = createApp(config, await makeSigner());
const server = https.createServer(
  {
    cert: fs.readFileSync(`${config.tls_dir}/server.crt`),
    key: fs.readFileSync(`${config.tls_dir}/server.key`),
  },
  app.handle,
);
server.listen(config.port, config.host, () => {
  const { port } = server.address();
  const host = config.host.includes(":") ? `[${config.host}]` : config.host;
  const base = `https://${host}:${port}`;
  app.setBase(base);
  const ready = {
    base,
    port,
    tenant: config.tenant,
    client_id: config.client_id,
    audience: config.audience,
    issuer: app.issuer(),
    jwks_uri: `${base}/${config.tenant}/discovery/v2.0/keys`,
  };
  const line = `${JSON.stringify(ready)}\n`;
  if (config.ready_file) fs.writeFileSync(config.ready_file, line);
  process.stdout.write(line);
});
for (const signal of ["SIGTERM", "SIGINT"]) process.on(signal, () => process.exit(0));
