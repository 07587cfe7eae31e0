// A small WebDriver client for the launcher's automation build, driven through WebKitWebDriver.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync, chmodSync, readFileSync, readdirSync, existsSync, statSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const BUILD = process.env.KEST_BUILD_DIR ?? join(ROOT, "build");
export const LAUNCHER = join(BUILD, "kest-client-automation");

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

// A recording stand-in for xdg-open, first on PATH; returns the folder and the log path.
export function recordingXdgOpen() {
  const dir = mkdtempSync(join(tmpdir(), "kest-xdg-"));
  const log = join(dir, "calls.log");
  writeFileSync(join(dir, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$@" >> "${log}"\n`);
  chmodSync(join(dir, "xdg-open"), 0o755);
  return { dir, log, calls: () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []) };
}

// An instance record of the state document; `fields` replace the defaults.
export const instanceRecord = (id, name, fields = {}) => ({
  id,
  name,
  version: "26.3",
  loader: "fabric",
  memory: 4,
  cover: "forest",
  createdAt: "2026-01-01T10:00:00.000Z",
  content: [],
  ...fields,
});

// Every entry below a folder with its bytes and modification time.
export function listing(folder) {
  const entries = {};
  for (const name of readdirSync(folder, { recursive: true })) {
    const path = join(folder, name);
    const info = statSync(path);
    entries[name] = `${info.mtimeMs} ${info.isFile() ? readFileSync(path, "base64") : "<dir>"}`;
  }
  return entries;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(check, { timeout = 5000, interval = 50, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

// Resolves once the page has drawn two more frames: what it changed before is painted.
export function painted(launcher) {
  return launcher.executeAsync("const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)));");
}

// Waits until the X screen shows the same pixels in `area` twice in a row: the paint has reached it.
export async function screenSettled(area, { timeout = 10000 } = {}) {
  let last = screenRegion(area);
  await waitFor(
    () => {
      const now = screenRegion(area);
      const same = now.equals(last);
      last = now;
      return same;
    },
    { timeout, interval: 100, what: "the screen to settle" },
  );
}

// The ids of the X windows whose name matches `pattern` (a regular expression); [] when none.
export function windowsNamed(pattern) {
  try {
    return execFileSync("xdotool", ["search", "--name", pattern], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim().split("\n").filter(Boolean);
  } catch {
    return [];
  }
}

// The X window's rectangle on the screen.
export function windowGeometry(id) {
  const info = execFileSync("xwininfo", ["-id", id], { encoding: "utf8" });
  const field = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: field("Absolute upper-left X"), y: field("Absolute upper-left Y"), width: field("Width"), height: field("Height") };
}

// True once the X window is mapped and shown.
export function viewable(id) {
  return /Map State: IsViewable/.test(execFileSync("xwininfo", ["-id", id], { encoding: "utf8" }));
}

// Starts xcompmgr and waits until it has taken the compositing manager's selection, whose owner is
// a window of its own named "xcompmgr".
export async function startCompositor() {
  const compositor = spawn("xcompmgr", [], { stdio: "ignore" });
  await waitFor(() => windowsNamed("^xcompmgr$").length > 0, { what: "the compositing manager" });
  return {
    stop: async () => {
      compositor.kill();
      await new Promise((resolve) => (compositor.exitCode !== null || compositor.signalCode !== null ? resolve() : compositor.once("exit", resolve)));
    },
  };
}

/** Every descendant of a process. */
export function children(pid) {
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

// gone, or a zombie that nobody has waited for yet
function ended(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat[stat.lastIndexOf(")") + 2] === "Z";
  } catch {
    return true;
  }
}

// A wrapper that runs `binary` and writes its exit status to a file.
function exitRecorder(binary) {
  const dir = mkdtempSync(join(tmpdir(), "kest-exit-"));
  const wrapper = join(dir, "launcher");
  const status = join(dir, "status");
  writeFileSync(wrapper, `#!/bin/sh\n"${binary}" "$@"\necho $? > "${status}"\n`);
  chmodSync(wrapper, 0o755);
  return { wrapper, status: () => (existsSync(status) ? Number(readFileSync(status, "utf8").trim()) : null) };
}

// Starts WebKitWebDriver and one session of the launcher. `env` reaches the launcher.
export async function startLauncher({ env = {}, binary = LAUNCHER, recordExit = false } = {}) {
  const recorder = recordExit ? exitRecorder(binary) : null;
  if (recorder) binary = recorder.wrapper;
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, ...env },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let driverLog = "";
  driver.stderr.on("data", (chunk) => (driverLog += chunk));
  const base = `http://127.0.0.1:${port}`;
  async function request(method, path, body) {
    const response = await fetch(base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (reply.value && reply.value.error) {
      const error = new Error(`${reply.value.error}: ${reply.value.message}`);
      error.webdriver = reply.value.error;
      throw error;
    }
    return reply.value;
  }
  await waitFor(
    async () => {
      try {
        await request("GET", "/status");
        return true;
      } catch {
        return false;
      }
    },
    { what: "WebKitWebDriver" },
  );
  const session = await request("POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } } },
  });
  const id = session.sessionId;
  const s = (path) => `/session/${id}${path}`;
  const api = {
    execute: (script, args = []) => request("POST", s("/execute/sync"), { script, args }),
    executeAsync: (script, args = []) => request("POST", s("/execute/async"), { script, args }),
    // Calls a command through the page's own bridge; resolves {ok} or {err}.
    invoke: (name, args = {}) =>
      request("POST", s("/execute/async"), {
        script:
          "const done = arguments[arguments.length - 1];" +
          "window.__KEST_SHELL__.invoke(arguments[0], arguments[1]).then((ok) => done({ ok }), (err) => done({ err }));",
        args: [name, args],
      }),
    url: () => request("GET", s("/url")),
    // the message of an open script dialog
    alertText: () => request("GET", s("/alert/text")),
    rect: () => request("GET", s("/window/rect")),
    setRect: (rect) => request("POST", s("/window/rect"), rect),
    find: (css) => request("POST", s("/element"), { using: "css selector", value: css }),
    click: async (css) => {
      const element = await api.find(css);
      const key = Object.keys(element)[0];
      return request("POST", s(`/element/${element[key]}/click`), {});
    },
    // Chooses a file of this machine in a file input.
    chooseFile: async (css, path) => {
      const element = await api.find(css);
      const key = Object.keys(element)[0];
      return request("POST", s(`/element/${element[key]}/value`), { text: path });
    },
    actions: (actions) => request("POST", s("/actions"), { actions }),
    // WebKit's own drawing of the page, as PNG bytes
    screenshot: async () => Buffer.from(await request("GET", s("/screenshot")), "base64"),
    driverLog: () => driverLog,
    // The launcher's exit status once it has ended (with recordExit).
    exitStatus: () => waitFor(() => recorder.status() !== null && recorder.status() + 1, { timeout: 10000, what: "exit" }).then((v) => v - 1),
    async close() {
      const launched = children(driver.pid);
      try {
        await request("DELETE", s(""));
      } catch {
        // the launcher may have ended already
      }
      // its processes still write into their folders (web storage, caches) for a moment after the
      // session ends: a caller that removes them next must not race with that, and a next start on
      // the same data folder would only be shown this window
      try {
        await waitFor(() => launched.every(ended), { timeout: 10000, what: "the launcher's processes to end" });
      } finally {
        driver.kill();
      }
    },
  };
  return api;
}

// The screens that follow the start-up screen, by the element that marks each. The frame (its
// title bar) stands over the sign-in layout and the workspace, and over the first-run wizard that
// covers either of them; the load-error screen stands alone.
export const SCREENS = {
  frame: ".title-bar",
  wizard: ".first-run-overlay",
  "sign-in layout": ".login-screen",
  workspace: ".workspace",
  "load-error screen": ".boot-screen",
};

// Waits until the launcher shows one of `screens` (names of SCREENS, or one name) and gives the
// first of them that it shows. A loaded page still shows the start-up screen for its minimum time
// and the stored-session check: a test reads or acts on the screen after it, never on readyState.
export async function untilScreen(launcher, screens, { timeout = 20000 } = {}) {
  const names = [screens].flat();
  const marks = names.map((name) => {
    if (!(name in SCREENS)) throw new Error(`no screen named ${name}`);
    return SCREENS[name];
  });
  const shown = await waitFor(() => launcher.execute("return arguments[0].find((css) => document.querySelector(css) !== null) ?? null", [marks]), {
    timeout,
    what: `the launcher's ${names.join(" or ")}`,
  });
  return names[marks.indexOf(shown)];
}

// Into the workspace without signing in: from the sign-in layout by its "Ohne Anmeldung ansehen"
// button, or at once when the launcher opens there.
export async function enterWorkspace(launcher, { timeout = 20000 } = {}) {
  if ((await untilScreen(launcher, ["sign-in layout", "workspace"], { timeout })) === "sign-in layout")
    await launcher.execute("[...document.querySelectorAll('.login-screen button')].find((b) => b.textContent.includes('Ohne Anmeldung ansehen')).click()");
  await untilScreen(launcher, "workspace");
}

// A drag with the primary button between two screen points, in steps as a hand moves, that should
// bring the window to `wanted` ({x, y}); `where()` gives its position now. The window manager
// follows only the motions after it took the pointer, which happens once the page's press has
// armed the move: until the window moves, the pointer goes on moving by one pixel to and fro.
export async function dragPointer(from, to, where, wanted) {
  const xdotool = (...args) => execFileSync("xdotool", args.map(String));
  const at = (share) => [Math.round(from.x + (to.x - from.x) * share), Math.round(from.y + (to.y - from.y) * share)];
  const start = await where();
  const moved = (now) => now.x !== start.x || now.y !== start.y;
  const there = (now) => now.x === wanted.x && now.y === wanted.y;
  let now = start;
  xdotool("mousemove", "--sync", from.x, from.y);
  xdotool("mousedown", 1);
  try {
    for (let step = 1; step <= 10; step++) xdotool("mousemove", "--sync", ...at(step / 10));
    let nudge = 0;
    await waitFor(
      async () => {
        now = await where();
        if (moved(now)) return true;
        xdotool("mousemove", "--sync", to.x - (++nudge % 2), to.y);
        return false;
      },
      { timeout: 10000, what: "the window to follow the pointer" },
    );
    // the last motion ends at `to`
    xdotool("mousemove", "--sync", to.x - 1, to.y, "mousemove", "--sync", to.x, to.y);
    await waitFor(async () => there((now = await where())), { timeout: 10000, what: `the window at ${JSON.stringify(wanted)}` });
  } catch (error) {
    throw new Error(`${error.message}; now at ${JSON.stringify(now)}`);
  } finally {
    xdotool("mouseup", 1);
  }
}

// Colour of one pixel of the X screen, through ImageMagick.
export function screenPixel(x, y) {
  const out = execFileSync("import", ["-window", "root", "-crop", `1x1+${x}+${y}`, "-depth", "8", "txt:-"], { encoding: "utf8" });
  const match = out.match(/\((\d+),(\d+),(\d+)/);
  return match ? [Number(match[1]), Number(match[2]), Number(match[3])] : null;
}

// The X11 window of the launcher by its title; for properties the WebDriver can't see.
export function xprop(title, property) {
  const id = execFileSync("xdotool", ["search", "--name", `^${title}$`], { encoding: "utf8" }).trim().split("\n")[0];
  return execFileSync("xprop", ["-id", id, property], { encoding: "utf8" });
}

// The X11 window of the launcher, once there is one; for real input through xdotool.
export const launcherWindow = () =>
  waitFor(
    () => {
      try {
        return execFileSync("xdotool", ["search", "--name", "^Kest Client$"], { encoding: "utf8" }).trim().split("\n")[0];
      } catch {
        return null; // xdotool finds none yet
      }
    },
    { what: "the launcher's X window" },
  );

// A rectangle of the X screen as raw RGB bytes, row by row.
export function screenRegion({ x, y, width, height }) {
  return execFileSync("import", ["-window", "root", "-crop", `${width}x${height}+${x}+${y}`, "-depth", "8", "rgb:-"], {
    maxBuffer: 64 * 1024 * 1024,
  });
}
