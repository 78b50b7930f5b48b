import { defineConfig } from "vitest/config";

/** Tests of SQLite's own file (its rights, a full disk, a backup with sqlite3): not run on PostgreSQL. */
const SQLITE_FILE_TESTS = ["tests/dataFile.test.ts", "tests/diskFull.test.ts", "tests/service.test.ts"];

export default defineConfig({
  test: {
    globalSetup: ["tests/support/globalSetup.ts"],
    pool: "forks",
    testTimeout: 20_000,
    hookTimeout: 30_000,
    // The whole suite with the servers' data in SQLite, and again in a throw-away PostgreSQL.
    projects: [
      { extends: true, test: { name: "sqlite", include: ["tests/**/*.test.ts", "src/**/*.test.ts"] } },
      {
        extends: true,
        test: {
          name: "postgres",
          include: ["tests/**/*.test.ts"],
          exclude: SQLITE_FILE_TESTS,
          globalSetup: ["tests/support/globalSetup.ts", "tests/support/postgresSetup.ts"],
        },
      },
    ],
  },
});
