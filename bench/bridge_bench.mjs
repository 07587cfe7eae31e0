// Round-trip benchmark: one call from the page through the bridge and back, median per call,
// against a bare WebKitGTK script-message round trip, measured in the same run.
// Run by hand: scripts/headless.sh node bench/bridge_bench.mjs [command] [calls]
import { join } from "node:path";
import { BUILD, startLauncher, waitFor } from "../tests/desktop/webdriver.mjs";

const command = process.argv[2] ?? "discord_presence_status";
const calls = Number(process.argv[3] ?? 2000);

const loop = (send) => `
  const done = arguments[arguments.length - 1];
  (async () => {
    // the page's clock is coarse, so time batches of 50 calls
    const times = [];
    for (let b = 0; b < ${calls} / 50; b++) {
      const t = performance.now();
      for (let i = 0; i < 50; i++) await ${send}.catch(() => {});
      times.push((performance.now() - t) / 50);
    }
    times.sort((a, b) => a - b);
    done(times[Math.floor(times.length / 2)]);
  })().catch((e) => done("failed: " + e));`;

async function measure(binary, send) {
  const session = await startLauncher({ binary });
  await waitFor(async () => (await session.execute("return document.readyState")) === "complete", { timeout: 20000 });
  await session.request?.("POST", "/timeouts", { script: 600000 });
  const median = await session.executeAsync(loop(send));
  await session.close();
  return median;
}

const ours = await measure(join(BUILD, "kest-client-automation"), `window.__KEST_SHELL__.invoke(${JSON.stringify(command)}, {})`);
const bare = await measure(join(BUILD, "bench-bare-webview"), `window.webkit.messageHandlers.echo.postMessage("x")`);
console.log(`bridge   ${command}: ${(ours * 1000).toFixed(0)} µs per call (median of ${calls / 50} batches of 50)`);
console.log(`bare     script message echo: ${(bare * 1000).toFixed(0)} µs per call (median of ${calls / 50} batches of 50)`);
console.log(`ratio    ${(ours / bare).toFixed(2)} (goal: 1.2 or less)`);
