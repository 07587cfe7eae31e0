// Start-up benchmark: median time from process start to the page's load event, and the
// proportional memory (PSS) of the launcher's processes after load, against a bare WebKitGTK
// window with a static page, measured side by side. For the launcher also the time from process
// start to the first painted frame of the workspace (entered through Prism mode the moment the
// sign-in layout shows, from a fresh data folder) and the PSS with the workspace shown.
// The page marks the start-up screen's mount; the workspace cannot come before that mount plus the
// screen's minimum of 650 ms (the floor), so the bench also prints how far the first workspace frame
// lands over that floor. Launcher and bare window take turns run after run, so a change of the
// machine's load hits both; every run prints the load average beside its figures.
// Run by hand: scripts/headless.sh node bench/startup_bench.mjs [runs]
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { makeHome } from "../tests/bridge/harness.mjs";
import { BUILD, startLauncher, waitFor } from "../tests/desktop/webdriver.mjs";
import { children } from "./processes.mjs";

const runs = Number(process.argv[2] ?? 7);
const binaries = { launcher: join(BUILD, "kest-client-automation"), bare: join(BUILD, "bench-bare-webview") };
const ticks = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
// set by the page (LauncherApp) when the start-up screen mounts
const MOUNT_MARK = "kest-startup-mount";
const GATE_MARK = "kest-startup-gate";
const STARTUP_MIN_MS = 650;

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
  const load = loadavg()[0];
  const session = await startLauncher({ binary, env: { XDG_DATA_HOME: home.env.XDG_DATA_HOME } });
  await waitFor(async () => (await session.execute("return document.readyState")) === "complete", { timeout: 20000 });
  const loadEnd = await session.execute("return performance.timing.loadEventEnd");
  const pid = Number(execFileSync("pgrep", ["-n", "-f", `^${binary}`], { encoding: "utf8" }).trim());
  const started = startEpochMs(pid);
  const result = { ms: loadEnd - started, pssMiB: processPss(pid), load };
  if (workspace) {
    const frame = await session.executeAsync(WORKSPACE_FRAME);
    const [mount, gate] = await session.execute(
      `return arguments[0].map((name) => { const mark = performance.getEntriesByName(name)[0]; return mark ? performance.timeOrigin + mark.startTime : null; });`,
      [[MOUNT_MARK, GATE_MARK]],
    );
    if (mount === null || gate === null) throw new Error(`the page set no ${MOUNT_MARK} or ${GATE_MARK} mark`);
    await new Promise((resolve) => setTimeout(resolve, 500));
    Object.assign(result, { workspaceMs: frame - started, floorMs: mount + STARTUP_MIN_MS - started, gateMs: gate - started, workspacePssMiB: processPss(pid) });
  }
  await session.close();
  home.cleanup();
  await new Promise((resolve) => setTimeout(resolve, 300));
  return result;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = { launcher: [], bare: [] };
for (let i = 0; i < runs; i++) {
  const order = i % 2 === 0 ? ["launcher", "bare"] : ["bare", "launcher"];
  for (const name of order) results[name].push(await measure(binaries[name], name === "launcher"));
  const [ours, bare] = [results.launcher[i], results.bare[i]];
  console.log(
    `run ${i + 1}: launcher load event ${ours.ms.toFixed(0)} ms (load ${ours.load.toFixed(2)}), bare ${bare.ms.toFixed(0)} ms (load ${bare.load.toFixed(2)}), floor ${ours.floorMs.toFixed(0)} ms, gate ${ours.gateMs.toFixed(0)} ms, workspace ${ours.workspaceMs.toFixed(0)} ms`,
  );
}

for (const name of Object.keys(results)) {
  const ms = median(results[name].map((r) => r.ms));
  const pss = median(results[name].map((r) => r.pssMiB));
  console.log(`${name.padEnd(9)} load event after ${ms.toFixed(0)} ms (median of ${runs}), PSS ${pss.toFixed(0)} MiB`);
}
const ratio = (key, bareKey = key) => median(results.launcher.map((r) => r[key])) / median(results.bare.map((r) => r[bareKey]));
console.log(`ratio    time ${ratio("ms").toFixed(2)} (goal: 1.15 or less), memory ${ratio("pssMiB").toFixed(2)} (goal: 1.3 or less)`);
const workspaceMs = median(results.launcher.map((r) => r.workspaceMs));
const workspacePss = median(results.launcher.map((r) => r.workspacePssMiB));
console.log(`workspace first frame after ${workspaceMs.toFixed(0)} ms, PSS ${workspacePss.toFixed(0)} MiB`);
const over = results.launcher.map((r) => r.workspaceMs - r.floorMs);
console.log(
  `workspace first frame ${workspaceMs.toFixed(0)} ms, floor ${median(results.launcher.map((r) => r.floorMs)).toFixed(0)} ms, ${median(over).toFixed(0)} ms over the floor (medians of ${runs}; goal: 150 or less over the floor)`,
);
const loads = [...results.launcher, ...results.bare].map((r) => r.load);
console.log(`load average ${Math.min(...loads).toFixed(2)}–${Math.max(...loads).toFixed(2)} at the runs' starts`);
console.log(
  `ratio    workspace time ${ratio("workspaceMs", "ms").toFixed(2)} (goal: 1.5 or less), memory ${ratio("workspacePssMiB", "pssMiB").toFixed(2)} (goal: 1.3 or less)`,
);
