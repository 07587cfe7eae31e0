// Runs a TypeScript benchmark file through Vite's module runner: node bench/run.mjs bench/<file>.ts
import { resolve } from "node:path";
import { runnerImport } from "vite";

const file = process.argv[2];
if (!file) {
  console.error("usage: node bench/run.mjs bench/<file>.ts");
  process.exit(2);
}
const { module } = await runnerImport(resolve(file));
await module.run();
