// The window under a Wayland compositor, as the compositor sees it (scripts/wayland.sh: weston's
// headless back end, no X display, no seat): it opens with the page under the application's
// identifier, a second start on the same data folder ends with 0 and leaves the one window, and
// the window actions answer well before the 1 s that the shell waits for a compositor at most.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, realpathSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { makeHome } from "../bridge/harness.mjs";
import { LAUNCHER, listing, startLauncher, untilScreen, waitFor } from "../desktop/webdriver.mjs";

const APP_ID = "app.lumoclient.launcher";
// well below the shell's limit for an answer of the compositor (1 s)
const ANSWER_MS = 500;

// The toplevels that the compositor shows, from its scene graph: a minimised one is not among them.
function toplevels() {
  const dump = execFileSync("weston-debug", ["scene-graph"], { encoding: "utf8", timeout: 5000 });
  const found = [];
  const view = /View \d+ \(role xdg_toplevel, PID (\d+), surface ID \d+, top-level window '(.*)' of (\S*), 0x[0-9a-f]+\):\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)/g;
  for (const [, pid, title, appId, x1, y1, x2, y2] of dump.matchAll(view))
    found.push({ pid: Number(pid), title, appId, x: Number(x1), y: Number(y1), width: x2 - x1, height: y2 - y1 });
  return found;
}

const launcherToplevels = () => toplevels().filter((t) => t.appId === APP_ID);

// How many colours the compositor's output shows in the rectangle, from a screenshot.
function coloursIn({ x, y, width, height }) {
  const folder = mkdtempSync(join(tmpdir(), "kest-shot-"));
  try {
    execFileSync("weston-screenshooter", [], { cwd: folder, stdio: "ignore", timeout: 10000 });
    const [shot] = readdirSync(folder);
    return Number(execFileSync("convert", [join(folder, shot), "-crop", `${width}x${height}+${x}+${y}`, "-format", "%k", "info:"], { encoding: "utf8" }));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// One call through the page's bridge, with its time in ms from the call to its answer.
const TIMED = `
  const [name, args, done] = arguments;
  const start = performance.now();
  window.__KEST_SHELL__.invoke(name, args)
    .then((ok) => ({ ok }), (err) => ({ err }))
    .then((reply) => done({ ...reply, ms: Math.round(performance.now() - start) }));`;

describe("the window under Wayland", () => {
  let home;
  let launcher;
  let window; // the compositor's toplevel of the launcher

  const timed = (name, args = {}) => launcher.executeAsync(TIMED, [name, args]);
  const action = (name) => timed("window_action", { action: name });
  const maximized = async () => (await launcher.invoke("plugin:window|is_maximized")).ok;
  const shown = (what, check) => waitFor(() => launcherToplevels().find(check), { timeout: 5000, what });

  before(async () => {
    home = makeHome();
    // the runtime folder stays the compositor's, where its socket is
    home.env = { XDG_DATA_HOME: home.env.XDG_DATA_HOME, HOME: home.env.HOME };
    assert.equal(process.env.DISPLAY, undefined, "no X display");
    launcher = await startLauncher({ env: home.env, recordExit: true });
  });
  after(async () => {
    await launcher?.close();
    home?.cleanup();
  });

  it("opens with the page, named by the application's identifier", async () => {
    await untilScreen(launcher, ["sign-in layout", "workspace"]);
    window = await shown("the launcher's toplevel", () => true);
    assert.equal(window.title, "Kest Client");
    assert.equal(realpathSync(`/proc/${window.pid}/exe`), realpathSync(LAUNCHER));
    assert.equal(launcherToplevels().length, 1);
    // the page is drawn on the output, not only the window's plain backdrop
    await waitFor(() => coloursIn(window) > 100, { timeout: 20000, interval: 200, what: "the page on the output" });
  });

  it("a second start on the same data folder ends with 0, opens no window and writes nothing", async () => {
    const before = listing(home.dataDir);
    // the client's protocol log would show any connection to the compositor
    const env = { ...process.env, ...home.env, XDG_ACTIVATION_TOKEN: "kest-test-token", WAYLAND_DEBUG: "client" };
    const second = spawn(LAUNCHER, [], { env, stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    second.stderr.on("data", (chunk) => (stderr += chunk));
    const ended = await new Promise((resolve, reject) => {
      const limit = setTimeout(() => {
        second.kill("SIGKILL");
        reject(new Error("the second start did not end"));
      }, 30000);
      second.once("exit", (code, signal) => {
        clearTimeout(limit);
        resolve({ code, signal, stderr });
      });
    });
    assert.deepEqual(ended, { code: 0, signal: null, stderr: "" });
    assert.deepEqual(launcherToplevels().map((t) => t.pid), [window.pid], "the one window");
    assert.deepEqual(listing(home.dataDir), before, "the data folder as it was");
  });

  it("maximize and maximize again answer at once, with the window maximised and back in its frame", async (t) => {
    const frame = await launcher.rect();
    const toOutput = await action("maximize");
    t.diagnostic(`maximise: ${toOutput.ms} ms`);
    assert.ok(toOutput.ok === null && toOutput.ms < ANSWER_MS, JSON.stringify(toOutput));
    // the answer comes once the compositor's configure is in: the state and the size are there
    assert.equal(await maximized(), true);
    const full = await launcher.rect();
    assert.ok(full.width > frame.width && full.height > frame.height, JSON.stringify([frame, full]));
    await shown("the toplevel over the whole output", (t) => t.x === 0 && t.y === 0 && t.width === 1600 && t.height === 1000);

    const back = await action("maximize");
    t.diagnostic(`restore: ${back.ms} ms`);
    assert.ok(back.ok === null && back.ms < ANSWER_MS, JSON.stringify(back));
    assert.equal(await maximized(), false);
    const restored = await launcher.rect();
    assert.deepEqual([restored.width, restored.height], [frame.width, frame.height]);
    await shown("the toplevel in its earlier size", (t) => t.width === window.width && t.height === window.height);
  });

  it("minimize answers as soon as it is asked, and the compositor takes the window off the output", async (t) => {
    const reply = await action("minimize");
    t.diagnostic(`minimise: ${reply.ms} ms`);
    assert.ok(reply.ok === null && reply.ms < ANSWER_MS, JSON.stringify(reply));
    await waitFor(() => launcherToplevels().length === 0, { timeout: 5000, what: "the toplevel minimised" });
    assert.equal(await maximized(), false);
  });

  it("close ends the process with 0", async (t) => {
    const asked = Date.now();
    await launcher.execute("window.__KEST_SHELL__.invoke('window_action', { action: 'close' }); return null;").catch(() => {});
    assert.equal(await launcher.exitStatus(), 0);
    t.diagnostic(`close to the process's end: ${Date.now() - asked} ms`);
  });
});

// weston's kiosk shell keeps every window full-screen: it drops a maximise or an unmaximise
// without the configure that would answer it.
describe("under a compositor that refuses without an answer", () => {
  const DISPLAY = "kest-kiosk";
  let compositor;
  let home;
  let launcher;

  before(async () => {
    compositor = spawn("weston", ["--backend=headless-backend.so", "--use-pixman", "--width=1280", "--height=800", `--socket=${DISPLAY}`,
      "--idle-time=0", "--shell=kiosk-shell.so", "--debug"], { stdio: "ignore" });
    await waitFor(() => existsSync(join(process.env.XDG_RUNTIME_DIR, DISPLAY)), { timeout: 10000, what: "the kiosk compositor" });
    home = makeHome();
    home.env = { XDG_DATA_HOME: home.env.XDG_DATA_HOME, HOME: home.env.HOME, WAYLAND_DISPLAY: DISPLAY };
    launcher = await startLauncher({ env: home.env });
    await untilScreen(launcher, ["sign-in layout", "workspace"]);
    // the compositor's first configure gives the window the output's size
    await waitFor(async () => {
      const { width, height } = await launcher.rect();
      return width === 1280 && height === 800;
    }, { timeout: 20000, what: "the full-screen window" });
  });
  after(async () => {
    await launcher?.close();
    home?.cleanup();
    if (compositor && compositor.exitCode === null && compositor.signalCode === null) {
      const ended = new Promise((resolve) => compositor.once("exit", resolve));
      compositor.kill();
      await ended;
    }
  });

  it("maximize answers well before the limit, and the window stays as the compositor has it", async (t) => {
    for (const round of [1, 2, 3]) {
      const reply = await launcher.executeAsync(TIMED, ["window_action", { action: "maximize" }]);
      t.diagnostic(`maximize ${round}: ${reply.ms} ms`);
      assert.ok(reply.ok === null && reply.ms < ANSWER_MS, JSON.stringify(reply));
      assert.equal((await launcher.invoke("plugin:window|is_maximized")).ok, false);
      const { width, height } = await launcher.rect();
      assert.deepEqual([width, height], [1280, 800]);
    }
  });
});
