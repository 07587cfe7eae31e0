// Round-trip benchmark: one call from the page through the bridge and back, median per call,
// against a bare WebKitGTK script-message round trip. Launcher and bare window take turns, round
// after round, so a change of the machine's load hits both; each line shows the load average.
// The launcher is measured once its start-up screen has given way (the gate mark) and a second
// has passed, so the calls meet the page at rest rather than its start-up work.
// Run by hand: scripts/headless.sh node bench/bridge_bench.mjs [command] [calls] [rounds]
import { loadavg } from "node:os";
import { join } from "node:path";
import { BUILD, sleep, startLauncher, waitFor } from "../tests/desktop/webdriver.mjs";

const command = process.argv[2] ?? "discord_presence_status";
const calls = Number(process.argv[3] ?? 2000);
const rounds = Number(process.argv[4] ?? 5);
const BATCH = 100;
const SETTLE_MS = 1000;
const GATE_MARK = "kest-startup-gate";

const loop = (send) => `
  const done = arguments[arguments.length - 1];
  (async () => {
    for (let i = 0; i < ${BATCH}; i++) await ${send}.catch(() => {});
    // the page's clock is coarse, so time batches of ${BATCH} calls
    const times = [];
    for (let b = 0; b < ${Math.ceil(calls / BATCH)}; b++) {
      const t = performance.now();
      for (let i = 0; i < ${BATCH}; i++) await ${send}.catch(() => {});
      times.push((performance.now() - t) / ${BATCH});
    }
    times.sort((a, b) => a - b);
    done(times[Math.floor(times.length / 2)]);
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

async function measure({ binary, send, ready }) {
  const session = await startLauncher({ binary });
  try {
    await waitFor(async () => (await session.execute(ready)) === true, { timeout: 20000, what: "a settled page" });
    await sleep(SETTLE_MS);
    const load = loadavg()[0];
    const median = await session.executeAsync(loop(send));
    if (typeof median !== "number") throw new Error(String(median));
    return { us: median * 1000, load };
  } finally {
    await session.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = { bridge: [], bare: [] };
for (let round = 0; round < rounds; round++) {
  const order = round % 2 === 0 ? ["bridge", "bare"] : ["bare", "bridge"];
  for (const name of order) results[name].push(await measure(subjects[name]));
  const [ours, bare] = [results.bridge[round], results.bare[round]];
  console.log(
    `round ${round + 1}: bridge ${ours.us.toFixed(0)} µs (load ${ours.load.toFixed(2)}), bare ${bare.us.toFixed(0)} µs (load ${bare.load.toFixed(2)}), ratio ${(ours.us / bare.us).toFixed(2)}`,
  );
}
const ours = median(results.bridge.map((r) => r.us));
const bare = median(results.bare.map((r) => r.us));
const ratios = results.bridge.map((r, i) => r.us / results.bare[i].us);
const loads = [...results.bridge, ...results.bare].map((r) => r.load);
console.log(`bridge   ${command}: ${ours.toFixed(0)} µs per call (median of ${rounds} rounds, each the median of batches of ${BATCH})`);
console.log(`bare     script message echo: ${bare.toFixed(0)} µs per call`);
console.log(
  `ratio    ${median(ratios).toFixed(2)} (median of the rounds' ratios; goal: 1.2 or less), load average ${Math.min(...loads).toFixed(2)}–${Math.max(...loads).toFixed(2)}`,
);
