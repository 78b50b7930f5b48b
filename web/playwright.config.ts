import { defineConfig } from "@playwright/test";

// Several runs can share the machine: each picks its own pair of ports with TASKLARK_TEST_PORT.
const port = Number(process.env.TASKLARK_TEST_PORT ?? 4173);
const fixturesDir = `dist-fixtures/${port}`;

// Debian's Chromium, never a downloaded browser. The flags keep it off this machine's closed network.
export default defineConfig({
  testDir: "tests/browser",
  testMatch: "**/*.spec.ts",
  timeout: 30_000,
  fullyParallel: true,
  workers: 2,
  reporter: [["list"]],
  // Per run, so concurrent runs do not clear each other's screenshots.
  outputDir: `test-results/${port}`,
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    browserName: "chromium",
    viewport: { width: 400, height: 500 },
    launchOptions: {
      executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    },
  },
  // The built page (as the host serves it) and the view fixtures of tests/browser/fixtures/, built
  // afresh for every run so that they load at once.
  webServer: [
    {
      command: `npx vite preview --host 127.0.0.1 --port ${port} --strictPort --bypass-lock`,
      url: `http://127.0.0.1:${port}/index.html`,
      reuseExistingServer: false,
      timeout: 60_000,
    },
    {
      command:
        `npx vite build -c vite.fixtures.config.ts --outDir ${fixturesDir} && ` +
        `npx vite preview -c vite.fixtures.config.ts --outDir ${fixturesDir} ` +
        `--host 127.0.0.1 --port ${port + 1} --strictPort --bypass-lock`,
      url: `http://127.0.0.1:${port + 1}/tests/browser/fixtures/shell.html`,
      reuseExistingServer: false,
      timeout: 120_000,
    },
  ],
});
