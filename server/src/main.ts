// npm start: reads the settings, serves until SIGINT or SIGTERM, then closes cleanly.

import { ConfigError, USAGE, loadConfig } from "./config.ts";
import { startServer } from "./app.ts";

async function main(): Promise<void> {
  const args = process.argv.slice(2);
  if (args.includes("--help") || args.includes("-h")) {
    process.stdout.write(USAGE);
    return;
  }
  let config;
  try {
    config = loadConfig(args);
  } catch (error) {
    if (!(error instanceof ConfigError)) throw error;
    process.stderr.write(`tasklark-server: ${error.message}\n\n${USAGE}`);
    process.exitCode = 2;
    return;
  }
  const server = await startServer(config);
  server.app.log.info({ url: server.url }, "listening");
  // Tests and scripts read this line to learn the port.
  process.stdout.write(`tasklark-server listening on ${server.url}\n`);
  const stop = (): void => {
    server.close().then(
      () => process.exit(0),
      () => process.exit(1),
    );
  };
  process.once("SIGINT", stop);
  process.once("SIGTERM", stop);
}

main().catch((error: unknown) => {
  process.stderr.write(`tasklark-server: ${(error as Error).message}\n`);
  process.exit(1);
});
