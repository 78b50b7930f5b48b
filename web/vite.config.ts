import { defineConfig } from "vitest/config";
import preact from "@preact/preset-vite";
import tailwindcss from "@tailwindcss/vite";
import { buildDefines } from "./buildSettings.ts";
import { contentSecurityPolicy } from "./cspPlugin.ts";

// One page, one stylesheet and one entry script under /assets/, with the chunks the entry loads when
// they are needed (the other windows' code, the hub client, the stand-in shell); the host embeds them.
export default defineConfig({
  plugins: [preact(), tailwindcss(), contentSecurityPolicy()],
  base: "/",
  define: buildDefines(),
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    rolldownOptions: {
      output: {
        entryFileNames: "assets/index-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
      },
    },
  },
  server: { port: 1420, strictPort: true },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
    // A test authority for the tests that talk to the real sync server over HTTPS.
    globalSetup: ["src/sync/engine/testing/testAuthority.ts"],
  },
});
