// Benchmark (not a test): an install_files job of 8 files of 128 MiB from the local HTTPS
// stand-in, with throughput and the bridge's peak memory, beside `openssl speed -evp sha512`
// measured in the same run. A job of 8 files of 16 MiB gives the memory baseline.
//   node bench/downloads_bench.mjs
import { execFile, execFileSync } from "node:child_process";
import { promisify } from "node:util";
import { readFileSync } from "node:fs";
import { makeHome, startBridge } from "../tests/bridge/harness.mjs";
import { INSTANCE_ID } from "../tests/bridge/content_fixtures.mjs";
import { patternSha512, sendPattern, startHttpsServer, testCertificates, transportArgs } from "../tests/bridge/https_services.mjs";

const MiB = 1024 * 1024;

function peakMemoryKiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]);
}

function opensslSha512() {
  const out = execFileSync("openssl", ["speed", "-evp", "sha512", "-seconds", "3", "-bytes", "262144"], {
    encoding: "utf8",
    stdio: ["ignore", "pipe", "ignore"],
  });
  const line = out.split("\n").find((l) => /^sha512\s/.test(l));
  const kbPerSecond = Number(line.trim().split(/\s+/).pop().replace("k", ""));
  return (kbPerSecond * 1000) / MiB;
}

// What the stand-in and TLS deliver alone: the curl tool fetching 1 GiB to /dev/null.
async function standInSpeed() {
  const server = await startHttpsServer((req, res) => sendPattern(res, 1024 * MiB));
  try {
    // asynchronous: the stand-in runs in this process
    const { stdout: out } = await promisify(execFile)("curl", ["-s", "--cacert", testCertificates().caFile, "--connect-to", server.connectTo(),
      "-o", "/dev/null", "-w", "%{speed_download}", "https://cdn.modrinth.com/all"], { encoding: "utf8" });
    return Number(out) / MiB;
  } catch {
    return NaN;
  } finally {
    await server.close();
  }
}

async function job(fileSize, count) {
  const server = await startHttpsServer((req, res) => sendPattern(res, fileSize));
  const home = makeHome();
  const bridge = startBridge({ home, args: transportArgs(server) });
  const sha = patternSha512(fileSize);
  const files = Array.from({ length: count }, (_, i) => ({ path: `mods/f${i}.jar`, url: "https://cdn.modrinth.com/f", sha512: sha }));
  const started = process.hrtime.bigint();
  const reply = await bridge.call("install_files", { instanceId: INSTANCE_ID, jobId: "bench", files });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const peak = peakMemoryKiB(bridge.child.pid);
  await bridge.close();
  await server.close();
  home.cleanup();
  if (!("ok" in reply)) throw new Error(`job failed: ${reply.err}`);
  return { seconds, mibPerSecond: (fileSize * count) / MiB / seconds, peakMiB: peak / 1024 };
}

const small = await job(16 * MiB, 8);
const large = await job(128 * MiB, 8);
const sha512Speed = opensslSha512();
const standIn = await standInSpeed();
console.log(`openssl speed -evp sha512 (256 KiB blocks): ${sha512Speed.toFixed(0)} MiB/s`);
console.log(`1 GiB job (8 x 128 MiB): ${large.seconds.toFixed(2)} s, ${large.mibPerSecond.toFixed(0)} MiB/s = ${((100 * large.mibPerSecond) / sha512Speed).toFixed(0)} % of SHA-512`);
console.log(`the stand-in server alone (curl tool to /dev/null): ${standIn.toFixed(0)} MiB/s`);
console.log(`peak memory of the bridge: ${large.peakMiB.toFixed(1)} MiB for 8 x 128 MiB, ${small.peakMiB.toFixed(1)} MiB for 8 x 16 MiB`);
