import { readFileSync } from "node:fs";
import { posix } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const version = readFileSync(fileURLToPath(new URL("../VERSION", import.meta.url)), "utf8").trim();
// Build settings; test builds point these at local stand-ins.
const modrinthApiOrigin = process.env.KEST_MODRINTH_API_ORIGIN ?? "https://api.modrinth.com";
const modrinthCdnHost = process.env.KEST_MODRINTH_CDN_HOST ?? "cdn.modrinth.com";

// Budget of the main interface script with every screen, before compression; screens' heavy
// parts load on demand in chunks of their own. A script over it fails the build.
const SCRIPT_BUDGET = 300 * 1024;

function scriptSize(): Plugin {
  return {
    name: "kest-script-size",
    apply: "build",
    generateBundle(_options, bundle) {
      for (const chunk of Object.values(bundle)) {
        if (chunk.type !== "chunk" || !chunk.isEntry) continue;
        const bytes = Buffer.byteLength(chunk.code);
        if (bytes > SCRIPT_BUDGET) {
          this.error(
            `interface script ${chunk.fileName}: ${bytes} bytes before compression, ${bytes - SCRIPT_BUDGET} over the budget of ${SCRIPT_BUDGET}; ` +
              "move what the start-up screen does not need into a chunk loaded on demand",
          );
        }
        console.log(`interface script ${chunk.fileName}: ${bytes} bytes before compression, within the budget of ${SCRIPT_BUDGET}`);
      }
    },
  };
}

// Writes the screens chunk's file, relative to the script that asks for it, where the start-up
// gate's retry names it (startupGate.ts); the hash in the name is filled in after this step.
const SCREENS_CHUNK_MARK = "__kest_screens_chunk__";

function screensChunkName(): Plugin {
  return {
    name: "kest-screens-chunk",
    apply: "build",
    renderChunk(code, chunk, _options, meta) {
      if (!code.includes(SCREENS_CHUNK_MARK)) return null;
      const screens = Object.values(meta.chunks).find((other) => other.facadeModuleId?.endsWith("/components/workspace/screens.ts"));
      if (!screens) this.error("the screens chunk is missing");
      const name = posix.relative(posix.dirname(chunk.fileName), screens.fileName);
      return code.replaceAll(SCREENS_CHUNK_MARK, `./${name}`);
    },
  };
}

export default defineConfig({
  plugins: [react(), scriptSize(), screensChunkName()],
  define: {
    __APP_VERSION__: JSON.stringify(version),
    __MODRINTH_API_ORIGIN__: JSON.stringify(modrinthApiOrigin),
    __MODRINTH_CDN_HOST__: JSON.stringify(modrinthCdnHost),
  },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "es2022",
    // the skin viewer and the 3D engine load on demand, each as its own script
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [
            { name: "three.module", test: /node_modules[\\/]three[\\/]/ },
          ],
        },
      },
    },
    chunkSizeWarningLimit: 600,
  },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  test: {
    environment: "node",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    // component tests in jsdom and the large-archive tests take seconds on a loaded machine
    testTimeout: 20_000,
  },
});
