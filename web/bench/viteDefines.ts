// The build's defines as globals, for page modules run by Node outside Vite. Imported first.

import { buildDefines } from "../buildSettings";

for (const [name, value] of Object.entries(buildDefines())) {
  (globalThis as Record<string, unknown>)[name] = JSON.parse(value) as unknown;
}
