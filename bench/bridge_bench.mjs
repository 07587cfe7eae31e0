// Round-trip benchmark: one call from the page through the bridge and back, median per call,
// against a bare WebKitGTK script-message round trip. Each round starts a launcher and a bare
// window side by side and alternates batches between the two, so that both meet the machine in
// the same moment: a change of load and the placement of the processes' threads hit both. A
// round's ratio is the median of its launcher batches over the median of its bare batches; each
// line shows the load average.
// The launcher is measured once its start-up screen has given way (the gate mark) and a second
// has passed, so the calls meet the page at rest rather than its start-up work.
// Run by hand: scripts/headless.sh node bench/bridge_bench.mjs [command] [calls] [rounds]
import { loadavg } from "node:os";
import { join } from "node:path";
import { BUILD, sleep, startLauncher, waitFor } from "../tests/desktop/webdriver.mjs";

const command = process.argv[2] ?? "discord_presence_status";
const calls = Number(process.argv[3] ?? 2000);
const rounds = Number(process.argv[4] ?? 7);
const BATCH = 100;
const SETTLE_MS = 1000;
const GATE_MARK = "kest-startup-gate";

// the page's clock is coarse, so time batches of BATCH calls; each gives its time per call in µs
const batches = (send, count) => `
  const done = arguments[arguments.length - 1];
  (async () => {
    const times = [];
    for (let b = 0; b < ${count}; b++) {
      const t = performance.now();
      for (let i = 0; i < ${BATCH}; i++) await ${send}.catch(() => {});
      times.push(((performance.now() - t) * 1000) / ${BATCH});
    }
    done(times);
  })().catch((e) => done("failed: " + e));`;

const subjects = {
  bridge: {
    binary: join(BUILD, "kest-client-automation"),
    send: `window.__KEST_SHELL__.invoke(${JSON.stringify(command)}, {})`,
    ready: `return performance.getEntriesByName(${JSON.stringify(GATE_MARK)}).length > 0`,
  },
  bare: {
    binary: join(BUILD, "bench-bare-webview"),
    send: `window.webkit.messageHandlers.echo.postMessage("x")`,
    ready: `return document.readyState === "complete"`,
  },
};

async function open({ binary, ready }) {
  const session = await startLauncher({ binary });
  await waitFor(async () => (await session.execute(ready)) === true, { timeout: 20000, what: "a settled page" });
  return session;
}

async function run(session, send, count) {
  const times = await session.executeAsync(batches(send, count));
  if (!Array.isArray(times)) throw new Error(String(times));
  return times;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = { bridge: [], bare: [], ratios: [], loads: [] };
// each subject gets this many turns of calls / turns batches per round
const TURNS = 10;
const perTurn = Math.max(1, Math.round(calls / BATCH / TURNS));
for (let round = 0; round < rounds; round++) {
  const sessions = {};
  try {
    for (const name of round % 2 === 0 ? ["bridge", "bare"] : ["bare", "bridge"]) sessions[name] = await open(subjects[name]);
    await sleep(SETTLE_MS);
    const load = loadavg()[0];
    const times = { bridge: [], bare: [] };
    // warm up, then take turns
    for (const name of Object.keys(times)) await run(sessions[name], subjects[name].send, 1);
    for (let turn = 0; turn < TURNS; turn++)
      for (const name of turn % 2 === 0 ? ["bridge", "bare"] : ["bare", "bridge"])
        times[name].push(...(await run(sessions[name], subjects[name].send, perTurn)));
    const [ours, bare] = [median(times.bridge), median(times.bare)];
    results.bridge.push(ours);
    results.bare.push(bare);
    results.ratios.push(ours / bare);
    results.loads.push(load);
    console.log(`round ${round + 1}: bridge ${ours.toFixed(0)} µs, bare ${bare.toFixed(0)} µs, ratio ${(ours / bare).toFixed(2)} (load ${load.toFixed(2)})`);
  } finally {
    for (const session of Object.values(sessions)) await session.close();
  }
}
console.log(`bridge   ${command}: ${median(results.bridge).toFixed(0)} µs per call (median of ${rounds} rounds, each the median of its batches of ${BATCH})`);
console.log(`bare     script message echo: ${median(results.bare).toFixed(0)} µs per call`);
console.log(
  `ratio    ${median(results.ratios).toFixed(2)} (median of the rounds' ratios, ${Math.min(...results.ratios).toFixed(2)}–${Math.max(...results.ratios).toFixed(2)}; goal: 1.2 or less), load average ${Math.min(...results.loads).toFixed(2)}–${Math.max(...results.loads).toFixed(2)}`,
);
