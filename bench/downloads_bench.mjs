// Benchmark (not a test): an install_files job of 8 files of 128 MiB served by nginx over loopback
// TLS, with throughput and the bridge's peak memory, beside `openssl speed -evp sha512` and the
// curl tool fetching the same files from the same nginx, measured in the same run. A job of 8
// files of 16 MiB gives the memory baseline.
//   node bench/downloads_bench.mjs
// Needs nginx (Debian's nginx-light; installed here when missing and run as root).
import { execFile, execFileSync, spawn } from "node:child_process";
import { chmodSync, createWriteStream, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { makeHome, startBridge } from "../tests/bridge/harness.mjs";
import { freePort } from "../tests/desktop/webdriver.mjs";
import { INSTANCE_ID } from "../tests/bridge/content_fixtures.mjs";
import { CDN_HOST, patternChunks, patternSha512, testCertificates } from "../tests/bridge/https_services.mjs";

const MiB = 1024 * 1024;
const SIZES = { small: 16 * MiB, large: 128 * MiB };
const COUNT = 8;

function haveNginx() {
  try {
    execFileSync("nginx", ["-v"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

if (!haveNginx()) {
  if (process.getuid?.() !== 0) {
    console.error("nginx is missing: apt-get install nginx-light");
    process.exit(2);
  }
  execFileSync("apt-get", ["install", "-y", "--no-install-recommends", "nginx-light"], { stdio: "inherit" });
}

async function writePattern(path, length) {
  const out = createWriteStream(path);
  for (const chunk of patternChunks(length)) if (!out.write(chunk)) await new Promise((resolve) => out.once("drain", resolve));
  await new Promise((resolve, reject) => out.end((error) => (error ? reject(error) : resolve())));
}

// nginx in the foreground with its files in a private folder, serving `root` on 127.0.0.1.
async function startNginx(root) {
  const dir = mkdtempSync(join(tmpdir(), "kest-nginx-"));
  const { key, cert } = testCertificates();
  writeFileSync(join(dir, "server.key"), key);
  writeFileSync(join(dir, "server.pem"), cert);
  const port = await freePort();
  writeFileSync(join(dir, "nginx.conf"), `daemon off;
worker_processes 1;
pid ${dir}/nginx.pid;
error_log ${dir}/error.log;
events {}
http {
  access_log off;
  client_body_temp_path ${dir}/body;
  proxy_temp_path ${dir}/proxy;
  fastcgi_temp_path ${dir}/fastcgi;
  uwsgi_temp_path ${dir}/uwsgi;
  scgi_temp_path ${dir}/scgi;
  sendfile on;
  server {
    listen 127.0.0.1:${port} ssl;
    server_name ${CDN_HOST};
    ssl_certificate ${dir}/server.pem;
    ssl_certificate_key ${dir}/server.key;
    root ${root};
  }
}
`);
  const child = spawn("nginx", ["-p", dir, "-e", join(dir, "error.log"), "-c", join(dir, "nginx.conf")], { stdio: "ignore" });
  for (let i = 0; i < 100; i++) {
    try {
      execFileSync("curl", ["-s", "-o", "/dev/null", "--cacert", testCertificates().caFile, "--connect-to", `${CDN_HOST}:443:127.0.0.1:${port}`, `https://${CDN_HOST}/`]);
      break;
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  return {
    connectTo: `${CDN_HOST}:443:127.0.0.1:${port}`,
    close: async () => {
      child.kill("SIGTERM");
      await new Promise((resolve) => child.once("exit", resolve));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

const TICKS = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

// User and system CPU seconds of a process so far: a figure that other load on the machine
// changes less than the wall-clock time.
function cpuSeconds(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / TICKS;
}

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

// What nginx and TLS deliver alone: the curl tool fetching the eight large files to /dev/null.
async function curlSpeed(nginx) {
  const urls = Array.from({ length: COUNT }, () => `https://${CDN_HOST}/large`);
  const started = process.hrtime.bigint();
  await promisify(execFile)("curl", ["-s", "--cacert", testCertificates().caFile, "--connect-to", nginx.connectTo,
    ...urls.flatMap((url) => ["-o", "/dev/null", url])]);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  return (SIZES.large * COUNT) / MiB / seconds;
}

async function job(nginx, name) {
  const size = SIZES[name];
  const home = makeHome();
  const bridge = startBridge({ home, args: ["--ca", testCertificates().caFile, "--connect-to", nginx.connectTo] });
  const sha = patternSha512(size);
  const files = Array.from({ length: COUNT }, (_, i) => ({ path: `mods/f${i}.jar`, url: `https://${CDN_HOST}/${name}`, sha512: sha }));
  const cpuBefore = cpuSeconds(bridge.child.pid);
  const started = process.hrtime.bigint();
  const reply = await bridge.call("install_files", { instanceId: INSTANCE_ID, jobId: "bench", files });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const cpu = cpuSeconds(bridge.child.pid) - cpuBefore;
  const peak = peakMemoryKiB(bridge.child.pid);
  await bridge.close();
  home.cleanup();
  if (!("ok" in reply)) throw new Error(`job failed: ${reply.err}`);
  return { seconds, cpu, mibPerSecond: (size * COUNT) / MiB / seconds, peakMiB: peak / 1024 };
}

const root = mkdtempSync(join(tmpdir(), "kest-files-"));
try {
  // readable by nginx's workers, which run as another user when started by root
  chmodSync(root, 0o755);
  for (const [name, size] of Object.entries(SIZES)) await writePattern(join(root, name), size);
  const nginx = await startNginx(root);
  try {
    const small = await job(nginx, "small");
    const large = await job(nginx, "large");
    const curl = await curlSpeed(nginx);
    const sha512Speed = opensslSha512();
    console.log(`openssl speed -evp sha512 (256 KiB blocks): ${sha512Speed.toFixed(0)} MiB/s`);
    console.log(`1 GiB job (8 x 128 MiB) from nginx: ${large.seconds.toFixed(2)} s, ${large.mibPerSecond.toFixed(0)} MiB/s = ${((100 * large.mibPerSecond) / sha512Speed).toFixed(0)} % of SHA-512`);
    console.log(`CPU time of the bridge for the 1 GiB job: ${large.cpu.toFixed(2)} s`);
    console.log(`load average while measuring: ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}`);
    console.log(`the curl tool alone from the same nginx (8 x 128 MiB to /dev/null): ${curl.toFixed(0)} MiB/s`);
    console.log(`peak memory of the bridge: ${large.peakMiB.toFixed(1)} MiB for 8 x 128 MiB, ${small.peakMiB.toFixed(1)} MiB for 8 x 16 MiB`);
  } finally {
    await nginx.close();
  }
} finally {
  rmSync(root, { recursive: true, force: true });
}
