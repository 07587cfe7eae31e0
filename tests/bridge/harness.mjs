// Drives build/kest-bridge: one JSON call per line in, one reply or event per line out.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, realpathSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const BUILD = process.env.KEST_BUILD_DIR ?? join(ROOT, "build");
export const BRIDGE = join(BUILD, "kest-bridge");
// what every request of the launcher names itself: the product and the VERSION file's version
export const USER_AGENT = `KestClient/${readFileSync(join(ROOT, "VERSION"), "utf8").trim()}`;

// A private home: HOME and the XDG folders in a fresh temporary folder.
export function makeHome() {
  // resolved: the data folder's link check would refuse a linked temporary folder
  const root = realpathSync(mkdtempSync(join(tmpdir(), "kest-home-")));
  const env = {
    HOME: join(root, "home"),
    XDG_DATA_HOME: join(root, "data"),
    XDG_CONFIG_HOME: join(root, "config"),
    XDG_CACHE_HOME: join(root, "cache"),
    XDG_RUNTIME_DIR: join(root, "run"),
    TMPDIR: join(root, "tmp"),
  };
  for (const dir of Object.values(env)) mkdirSync(dir, { recursive: true, mode: 0o700 });
  return {
    root,
    env,
    dataDir: join(env.XDG_DATA_HOME, "app.lumoclient.launcher"),
    cleanup: () => rmSync(root, { recursive: true, force: true }),
  };
}

// Starts the tool (or `program`, a copy of it). `args` are its switches; `env` is merged over a
// minimal environment. `wrap` is a command that runs the tool as its last arguments (e.g. scripts/keyring.sh).
export function startBridge({ args = [], env = {}, home, wrap, program = BRIDGE } = {}) {
  const child = spawn(wrap ? wrap[0] : program, wrap ? [...wrap.slice(1), program, ...args] : args, {
    env: { PATH: process.env.PATH, LANG: "C.UTF-8", ...(home ? home.env : {}), ...env },
    stdio: ["pipe", "pipe", "pipe"],
  });
  const replies = [];
  const events = [];
  const waiting = [];
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const lines = createInterface({ input: child.stdout });
  lines.on("line", (line) => {
    const message = JSON.parse(line);
    if ("event" in message) events.push(message);
    else if (waiting.length) waiting.shift()(message);
    else replies.push(message);
  });
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));

  // Sends one call; resolves with its reply ({ok} or {err}). Replies come in completion order.
  function call(cmd, args = {}) {
    child.stdin.write(JSON.stringify({ cmd, args }) + "\n");
    return nextReply();
  }
  function send(cmd, args = {}) {
    child.stdin.write(JSON.stringify({ cmd, args }) + "\n");
  }
  function nextReply() {
    if (replies.length) return Promise.resolve(replies.shift());
    return new Promise((resolve) => waiting.push(resolve));
  }
  async function close() {
    child.stdin.end();
    return exited;
  }
  return { child, call, send, nextReply, events, close, exited, stderr: () => stderr };
}

// One test's own home and bridge, both gone afterwards. `prepare(home)` runs before the
// bridge starts and may return more environment; `body(bridge, home)` is the test.
export async function withBridge({ args = [], env = {}, prepare } = {}, body) {
  const home = makeHome();
  try {
    const extra = (prepare && (await prepare(home))) || {};
    // `args` may be a function of the home, for switches that name its files
    const bridge = startBridge({ home, args: typeof args === "function" ? args(home) : args, env: { ...env, ...extra } });
    try {
      return await body(bridge, home);
    } finally {
      await bridge.close();
    }
  } finally {
    home.cleanup();
  }
}

// True while process `pid` waits for the advisory lock (flock) on `path`: a blocked request in /proc/locks.
export function waitsForLock(pid, path) {
  const inode = statSync(path).ino;
  return readFileSync("/proc/locks", "utf8")
    .split("\n")
    .some((line) => {
      const request = /^\d+: -> FLOCK\s+\S+\s+\S+\s+(\d+)\s+[0-9a-f]+:[0-9a-f]+:(\d+)\s/.exec(line);
      return request !== null && Number(request[1]) === pid && Number(request[2]) === inode;
    });
}
