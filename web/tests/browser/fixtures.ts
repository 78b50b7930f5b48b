// Addresses of the view fixtures, served from source by the development server.
export const fixture = (name: string, query = "") =>
  `http://127.0.0.1:4174/tests/browser/fixtures/${name}.html${query ? `?${query}` : ""}`;
