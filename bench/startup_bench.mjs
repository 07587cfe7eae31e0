// Start-up benchmark: median time from process start to the page's load event, and the
// proportional memory (PSS) of the launcher's processes after load, against a bare WebKitGTK
// window with a static page, measured side by side. For the launcher also the time from process
// start to the first painted frame of the workspace (entered through Prism mode the moment the
// sign-in layout shows, from a fresh data folder) and the PSS with the workspace shown.
// Run by hand: scripts/headless.sh node bench/startup_bench.mjs [runs]
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { makeHome } from "../tests/bridge/harness.mjs";
import { BUILD, startLauncher, waitFor } from "../tests/desktop/webdriver.mjs";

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

function children(pid) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (parent === pid) found.push(Number(entry), ...children(Number(entry)));
    } catch {
      // the process ended meanwhile
    }
  }
  return found;
}

function pssKiB(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  return Number(rollup.match(/^Pss:\s+(\d+)/m)[1]);
}

// In the page: enter Prism mode as soon as the sign-in layout shows; the epoch time of the first
// frame painted with the workspace.
const WORKSPACE_FRAME = `
  const done = arguments[arguments.length - 1];
  const painted = () => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.timeOrigin + performance.now())));
  const step = () => {
    if (document.querySelector(".workspace")) { observer.disconnect(); painted(); return; }
    document.querySelector(".login-screen .text-button")?.click();
  };
  const observer = new MutationObserver(step);
  observer.observe(document.body, { childList: true, subtree: true });
  step();`;

const processPss = (pid) => [pid, ...children(pid)].reduce((sum, p) => sum + pssKiB(p), 0) / 1024;

async function measure(binary, workspace) {
  const home = makeHome();
  const session = await startLauncher({ binary, env: { XDG_DATA_HOME: home.env.XDG_DATA_HOME } });
  await waitFor(async () => (await session.execute("return document.readyState")) === "complete", { timeout: 20000 });
  const loadEnd = await session.execute("return performance.timing.loadEventEnd");
  const pid = Number(execFileSync("pgrep", ["-n", "-f", `^${binary}`], { encoding: "utf8" }).trim());
  const started = startEpochMs(pid);
  const result = { ms: loadEnd - started, pssMiB: processPss(pid) };
  if (workspace) {
    const frame = await session.executeAsync(WORKSPACE_FRAME);
    await new Promise((resolve) => setTimeout(resolve, 500));
    Object.assign(result, { workspaceMs: frame - started, workspacePssMiB: processPss(pid) });
  }
  await session.close();
  home.cleanup();
  await new Promise((resolve) => setTimeout(resolve, 300));
  return result;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = { launcher: [], bare: [] };
for (let i = 0; i < runs; i++)
  for (const name of Object.keys(binaries)) results[name].push(await measure(binaries[name], name === "launcher"));

for (const name of Object.keys(results)) {
  const ms = median(results[name].map((r) => r.ms));
  const pss = median(results[name].map((r) => r.pssMiB));
  console.log(`${name.padEnd(9)} load event after ${ms.toFixed(0)} ms (median of ${runs}), PSS ${pss.toFixed(0)} MiB`);
}
const ratio = (key, bareKey = key) => median(results.launcher.map((r) => r[key])) / median(results.bare.map((r) => r[bareKey]));
console.log(`ratio    time ${ratio("ms").toFixed(2)}, memory ${ratio("pssMiB").toFixed(2)} (goal: 1.3 or less)`);
const workspaceMs = median(results.launcher.map((r) => r.workspaceMs));
const workspacePss = median(results.launcher.map((r) => r.workspacePssMiB));
console.log(`workspace first frame after ${workspaceMs.toFixed(0)} ms, PSS ${workspacePss.toFixed(0)} MiB`);
console.log(
  `ratio    workspace time ${ratio("workspaceMs", "ms").toFixed(2)} (goal: 1.5 or less), memory ${ratio("workspacePssMiB", "pssMiB").toFixed(2)} (goal: 1.3 or less)`,
);
