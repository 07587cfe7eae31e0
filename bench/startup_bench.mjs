// Start-up benchmark: median time from process start to the page's load event, and the
// proportional memory (PSS) of the launcher's processes after load, against a bare WebKitGTK
// window with a static page, measured side by side.
// Run by hand: scripts/headless.sh node bench/startup_bench.mjs [runs]
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { BUILD, startLauncher, waitFor } from "../tests/desktop/webdriver.mjs";
import { children } from "./processes.mjs";

const runs = Number(process.argv[2] ?? 7);
const binaries = { launcher: join(BUILD, "kest-client-automation"), bare: join(BUILD, "bench-bare-webview") };
const ticks = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

function startEpochMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const startTicks = Number(fields[19]);
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  return Date.now() - (uptime - startTicks / ticks) * 1000;
}


function pssKiB(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  return Number(rollup.match(/^Pss:\s+(\d+)/m)[1]);
}

async function measure(binary) {
  const session = await startLauncher({ binary });
  await waitFor(async () => (await session.execute("return document.readyState")) === "complete", { timeout: 20000 });
  const loadEnd = await session.execute("return performance.timing.loadEventEnd");
  const pid = Number(execFileSync("pgrep", ["-n", "-f", `^${binary}`], { encoding: "utf8" }).trim());
  const started = startEpochMs(pid);
  const pss = [pid, ...children(pid)].reduce((sum, p) => sum + pssKiB(p), 0);
  await session.close();
  await new Promise((resolve) => setTimeout(resolve, 300));
  return { ms: loadEnd - started, pssMiB: pss / 1024 };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = { launcher: [], bare: [] };
for (let i = 0; i < runs; i++)
  for (const name of Object.keys(binaries)) results[name].push(await measure(binaries[name]));

for (const name of Object.keys(results)) {
  const ms = median(results[name].map((r) => r.ms));
  const pss = median(results[name].map((r) => r.pssMiB));
  console.log(`${name.padEnd(9)} load event after ${ms.toFixed(0)} ms (median of ${runs}), PSS ${pss.toFixed(0)} MiB`);
}
const ratio = (key) => median(results.launcher.map((r) => r[key])) / median(results.bare.map((r) => r[key]));
console.log(`ratio    time ${ratio("ms").toFixed(2)}, memory ${ratio("pssMiB").toFixed(2)} (goal: 1.3 or less)`);
