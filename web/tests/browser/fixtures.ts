// Addresses of the view fixtures, built and served for each run (see playwright.config.ts).
const port = Number(process.env.TASKLARK_TEST_PORT ?? 4173) + 1;

export const fixture = (name: string, query = "") =>
  `http://127.0.0.1:${port}/tests/browser/fixtures/${name}.html${query ? `?${query}` : ""}`;
