// One window per data folder, as the X server sees it: a second start on the same folder shows the
// running window (un-minimised, raised, focused) and ends with 0, having written nothing; other data
// folders get windows of their own; neither a killed launcher nor the restart in place after an
// update keeps the next window out.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, readFileSync, renameSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, afterEach, describe, it } from "node:test";
import { makeHome } from "../bridge/harness.mjs";
import { startHttpsServer, testCertificates } from "../bridge/https_services.mjs";
import { LAUNCHER, enterWorkspace, listing, screenRegion, startLauncher, untilScreen, waitFor } from "./webdriver.mjs";

const TITLE = "^Kest Client$";

const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });
const hex = (id) => `0x${Number(id).toString(16)}`;

// The launcher windows on the screen, mapped or minimised.
function launcherWindows() {
  try {
    return xdotool("search", "--name", TITLE).trim().split("\n").filter(Boolean).map(Number).sort((x, y) => x - y);
  } catch {
    return []; // xdotool exits with 1 when it finds none
  }
}

const wmState = (id) => execFileSync("xprop", ["-id", id, "_NET_WM_STATE"], { encoding: "utf8" });
const wmPid = (id) => Number(execFileSync("xprop", ["-id", id, "_NET_WM_PID"], { encoding: "utf8" }).split("=")[1]);
const activeWindow = () => Number(execFileSync("xprop", ["-root", "_NET_ACTIVE_WINDOW"], { encoding: "utf8" }).match(/0x[0-9a-f]+/)[0]);
const topWindow = () => Number(execFileSync("xprop", ["-root", "_NET_CLIENT_LIST_STACKING"], { encoding: "utf8" }).match(/0x[0-9a-f]+/g).at(-1));
const viewable = (id) => /Map State: IsViewable/.test(execFileSync("xwininfo", ["-id", id], { encoding: "utf8" }));

// Shown, raised and focused, as the window manager has it.
const inFront = (id) => !wmState(id).includes("_NET_WM_STATE_HIDDEN") && viewable(id) && activeWindow() === id && topWindow() === id;

const windowAppears = (known, what) =>
  waitFor(() => launcherWindows().find((id) => !known.includes(id) && viewable(id)), { timeout: 20000, what });

// The window's pixels on the screen, as RGB numbers.
function windowPixels(id) {
  const info = execFileSync("xwininfo", ["-id", id], { encoding: "utf8" });
  const value = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  const bytes = screenRegion({ x: value("Absolute upper-left X"), y: value("Absolute upper-left Y"), width: value("Width"), height: value("Height") });
  const pixels = [];
  for (let i = 0; i + 2 < bytes.length; i += 3) pixels.push((bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2]);
  return pixels;
}

// Another client's window, focused by a click of the user.
async function focusedOtherWindow() {
  const child = spawn("xmessage", ["-geometry", "400x200+1400+800", "andere Anwendung"], { stdio: "ignore" });
  const id = await waitFor(() => {
    try {
      return Number(xdotool("search", "--pid", child.pid, "--onlyvisible", "--class", "xmessage").trim().split("\n")[0]) || null;
    } catch {
      return null;
    }
  }, { what: "the other window" });
  xdotool("mousemove", "--sync", 1500, 850);
  xdotool("click", 1);
  await waitFor(() => activeWindow() === id, { what: "the other window focused" });
  return {
    id,
    close: async () => {
      child.kill();
      await new Promise((resolve) => (child.exitCode !== null || child.signalCode !== null ? resolve() : child.once("exit", resolve)));
    },
  };
}

const pageUp = (launcher) => untilScreen(launcher, ["sign-in layout", "workspace"]);

describe("one window per data folder", () => {
  const cleanups = [];
  const later = (cleanup) => cleanups.push(cleanup);
  afterEach(async () => {
    while (cleanups.length) await cleanups.pop()();
  });
  after(() => assert.deepEqual(launcherWindows(), [], "every window closed"));

  // Starts the launcher as a person does, without WebDriver; resolves how it ended.
  function startAgain(env) {
    const child = spawn(LAUNCHER, [], { env: { ...process.env, ...env }, stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const ended = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal, stderr })));
    later(async () => {
      child.kill("SIGKILL");
      await ended;
    });
    const limit = new Promise((_, reject) => setTimeout(() => reject(new Error("the second start did not end")), 45000).unref());
    return { child, ended: Promise.race([ended, limit]) };
  }

  async function launch(home, options = {}) {
    const launcher = await startLauncher({ env: home.env, ...options });
    later(() => launcher.close());
    return launcher;
  }

  function freshHome() {
    const home = makeHome();
    later(home.cleanup);
    // the session's runtime folder, in which the window listens for later starts
    home.env = { XDG_DATA_HOME: home.env.XDG_DATA_HOME, HOME: home.env.HOME };
    return home;
  }

  it("a second start shows the minimised window, raised and focused, and ends with 0 having written nothing", async () => {
    const home = freshHome();
    const launcher = await launch(home);
    await pageUp(launcher);
    const [id] = launcherWindows();
    xdotool("windowminimize", "--sync", id);
    await waitFor(() => wmState(id).includes("_NET_WM_STATE_HIDDEN"), { what: "minimised" });
    // the user works in another window, from which the shown window takes the focus
    const other = await focusedOtherWindow();
    later(other.close);
    const before = listing(home.dataDir);

    const second = await startAgain(home.env).ended;
    assert.deepEqual(second, { code: 0, signal: null, stderr: "" });
    assert.deepEqual(launcherWindows(), [id], "no second window");
    await waitFor(() => inFront(id), { what: `${hex(id)} shown, raised and focused` });
    assert.equal(await launcher.execute("return document.visibilityState"), "visible");
    assert.deepEqual(listing(home.dataDir), before, "the data folder as it was");
  });

  it("a second start while the first is still starting waits for its window and shows it", async () => {
    const home = freshHome();
    const first = spawn(LAUNCHER, [], { env: { ...process.env, ...home.env }, stdio: "ignore" });
    const firstEnded = new Promise((resolve) => first.once("exit", resolve));
    later(async () => {
      first.kill();
      await firstEnded;
    });
    // the hand-shake: the first start holds the folder's lock (it shows in /proc/locks) before its window exists
    const lockFile = join(home.dataDir, "window.lock");
    const holds = () => {
      const inode = statSync(lockFile, { throwIfNoEntry: false })?.ino;
      return readFileSync("/proc/locks", "utf8").split("\n").some((line) => {
        const [, kind, , , pid, file] = line.trim().split(/\s+/);
        return kind === "FLOCK" && Number(pid) === first.pid && inode !== undefined && file.endsWith(`:${inode}`);
      });
    };
    await waitFor(holds, { interval: 5, what: "the first start's lock" });
    assert.deepEqual(launcherWindows(), [], "no window yet");

    const second = startAgain(home.env);
    const id = await windowAppears([], "the first start's window");
    assert.equal(wmPid(id), first.pid);
    assert.equal((await second.ended).code, 0);
    await waitFor(() => inFront(id), { what: `${hex(id)} in front` });
    assert.deepEqual(launcherWindows(), [id]);
  });

  it("two data folders give two windows, and a start on either shows its own", async () => {
    const first = freshHome();
    const second = freshHome();
    await pageUp(await launch(first));
    const [a] = launcherWindows();
    await pageUp(await launch(second));
    const b = await windowAppears([a], "the second folder's window");
    assert.equal(launcherWindows().length, 2);
    assert.notEqual(wmPid(a), wmPid(b));

    for (const [home, id] of [[first, a], [second, b], [first, a]]) {
      assert.equal((await startAgain(home.env).ended).code, 0);
      await waitFor(() => inFront(id), { what: `${hex(id)} in front` });
      assert.equal(launcherWindows().length, 2);
    }
  });

  it("keeps what the running window made: an instance made before and after a second start is in the state file once it closes", async () => {
    const home = freshHome();
    mkdirSync(home.dataDir, { recursive: true });
    writeFileSync(join(home.dataDir, "state.json"), JSON.stringify({
      schemaVersion: 1,
      instances: [],
      settings: { onboardingDone: true, glass: 75, motion: false, snapshots: false, displayName: "Spieler" },
    }));
    // the version list of the new-instance dialog
    const services = await startHttpsServer((req, res) =>
      res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify({ versions: [{ id: "26.3", type: "release" }] })),
    );
    later(() => services.close());
    home.env = { ...home.env, KEST_TEST_CA: testCertificates().caFile, KEST_TEST_CONNECT_TO: services.connectTo("piston-meta.mojang.com") };
    const launcher = await launch(home, { recordExit: true });
    const run = (script, args) => launcher.execute(script, args);
    await enterWorkspace(launcher);
    const stored = () => JSON.parse(readFileSync(join(home.dataDir, "state.json"), "utf8")).instances.map((i) => i.name);
    const button = (text) => `[...document.querySelectorAll('.new-instance button')].find((b) => b.textContent.trim() === ${JSON.stringify(text)})`;
    async function createInstance(name) {
      await run("document.querySelector('.sidebar-heading .icon-button[aria-label=\"Neue Instanz\"]').click()");
      await waitFor(() => run(`return ${button("Instanz erstellen")}?.disabled === false`), { timeout: 10000, what: "the new-instance dialog" });
      await run(`const input = document.querySelector('.new-instance input[aria-label="Name"]');
                 Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[0]);
                 input.dispatchEvent(new Event('input', { bubbles: true }));`, [name]);
      await run(`${button("Vanilla")}.click()`);
      await run(`${button("Instanz erstellen")}.click()`);
      await waitFor(() => stored().includes(name), { timeout: 10000, what: `${name} saved` });
    }

    await createInstance("Nordlicht");
    const [id] = launcherWindows();
    assert.equal((await startAgain(home.env).ended).code, 0);
    assert.deepEqual(launcherWindows(), [id]);
    await createInstance("Polarstern");

    // closed with its own button, by a real click
    const rect = await launcher.rect();
    const close = await run(`const box = document.querySelector('.title-bar .window-close').getBoundingClientRect();
                             return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`);
    xdotool("mousemove", "--sync", rect.x + close.x, rect.y + close.y);
    xdotool("click", 1);
    assert.equal(await launcher.exitStatus(), 0);
    assert.deepEqual(stored().sort(), ["Nordlicht", "Polarstern"]);
    await waitFor(() => launcherWindows().length === 0, { what: "no window left" });
  });

  it("a killed launcher keeps nothing out: the next start is the window", async () => {
    const home = freshHome();
    const killed = spawn(LAUNCHER, [], { env: { ...process.env, ...home.env }, stdio: "ignore" });
    const gone = new Promise((resolve) => killed.once("exit", resolve));
    const id = await windowAppears([], "the first window");
    assert.equal(wmPid(id), killed.pid);
    killed.kill("SIGKILL");
    await gone;
    await waitFor(() => !launcherWindows().includes(id), { what: "the killed window gone" });

    await pageUp(await launch(home));
    const [next] = launcherWindows();
    assert.equal((await startAgain(home.env).ended).code, 0);
    await waitFor(() => inFront(next), { what: "the new window in front" });
  });

  // The built-in update key's secret is not at hand, so the test installs the new executable itself,
  // as the updater does (a new file renamed over the old one), and drives the restart from the page.
  it("the restart in place after an update brings the window up again on the same data folder", async () => {
    const home = freshHome();
    const app = join(home.root, "app");
    mkdirSync(app);
    const target = join(app, "kest-client");
    copyFileSync(LAUNCHER, target);
    chmodSync(target, 0o755);
    const launcher = await launch(home, { binary: target });
    await pageUp(launcher);
    const pid = wmPid(launcherWindows()[0]);

    copyFileSync(LAUNCHER, join(app, "kest-client.new"));
    chmodSync(join(app, "kest-client.new"), 0o755);
    renameSync(join(app, "kest-client.new"), target);
    await launcher.execute("window.__KEST_SHELL__.invoke('plugin:process|restart', {}); return null;").catch(() => {});

    // the same process in its new image; the X server may give the new window the old one's ID
    await waitFor(() => statSync(`/proc/${pid}/exe`).ino === statSync(target).ino, { timeout: 10000, what: "the exec of the installed executable" });
    const id = await windowAppears([], "the window after the restart");
    assert.equal(wmPid(id), pid);
    // the page draws more than the window's plain backdrop
    await waitFor(() => new Set(windowPixels(id)).size > 100, { timeout: 20000, what: "the page in the restarted window" });
    // only the new image can answer: it holds the data folder
    assert.equal((await startAgain(home.env).ended).code, 0);
    await waitFor(() => inFront(id), { what: "the restarted window in front" });
    assert.deepEqual(launcherWindows(), [id]);

    // the window manager's close on Alt+F4, which the focused window gets
    xdotool("key", "--clearmodifiers", "alt+F4");
    await waitFor(() => {
      try {
        return readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1][0] === "Z";
      } catch {
        return true;
      }
    }, { timeout: 10000, what: "the restarted launcher to end" });
  });
});
