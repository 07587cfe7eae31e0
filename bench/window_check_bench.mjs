// Benchmark (not a test): the state document check of 500 instances with 200 items each inside the
// launcher's window (WebKit, under the page's own content security policy), beside JSON.parse of
// the same text. The check is bundled from web/bench/window_check.ts and evaluated in the page.
//   scripts/headless.sh node bench/window_check_bench.mjs [runs]
import { createRequire } from "node:module";
import { join } from "node:path";
import { ROOT, startLauncher, waitFor } from "../tests/desktop/webdriver.mjs";

const runs = Number(process.argv[2] ?? 21);
const web = join(ROOT, "web");
const { build } = await import(createRequire(join(web, "package.json")).resolve("vite"));

const bundled = await build({
  root: web,
  configFile: false,
  logLevel: "silent",
  build: {
    write: false,
    minify: true,
    lib: { entry: join(web, "bench", "window_check.ts"), formats: ["iife"], name: "KestWindowCheck" },
  },
});
const code = bundled[0].output[0].code;

const session = await startLauncher();
try {
  await waitFor(async () => (await session.execute("return document.readyState")) === "complete", { timeout: 20000, what: "the page" });
  const result = await session.execute(`${code}\nreturn KestWindowCheck.measure(arguments[0]);`, [runs]);
  console.log(`in the window: ${result.userAgent}`);
  console.log(`document of ${(result.bytes / 1e6).toFixed(1)} MB, 500 instances x 200 items, median of ${runs} runs`);
  console.log(`JSON.parse:         ${result.parseMs.toFixed(1)} ms`);
  console.log(`checkLauncherState: ${result.checkMs.toFixed(1)} ms (slowest ${result.checkMaxMs.toFixed(1)} ms; goal: 100 ms or less)`);
  console.log(`the schema's own parser alone: ${result.schemaMs.toFixed(1)} ms (median of 5)`);
  console.log(`generated code allowed in the page: ${result.evalAllowed ? "yes" : "no"}`);
} finally {
  await session.close();
}
