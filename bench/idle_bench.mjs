// Idle benchmark: CPU time of the launcher's processes (the launcher and its WebKit processes,
// utime + stime from /proc) while nobody touches the window, per screen, with the `motion`
// setting on and off, and with the window minimised or covered by another window. 100 % is one core busy.
// Run by hand: scripts/headless.sh node bench/idle_bench.mjs [seconds] [screen ...]
// Every figure is printed beside the load average of the machine at the end of its measurement:
// other work on the machine shows in the figures, so read them on a quiet one.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import { join } from "node:path";
import { LAUNCHER, sleep, startLauncher, waitFor } from "../tests/desktop/webdriver.mjs";
import { children, cpuTicks, loadAverage } from "./processes.mjs";

const seconds = Number(process.argv[2] ?? 15);
const only = process.argv.slice(3);
const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
// after a screen change: the page's own transitions, the 3D stage's first frames, lazy chunks
const SETTLE_MS = 3000;

// 64 x 64 skin: red shirt, blue trousers, dark hair
const SKIN =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAEAAAABABAMAAABYR2ztAAAAG1BMVEUAAADInXorHRT///8dXi4vPWawQT7o4tARERGWQTXvAAAAAXRSTlMAQObYZgAAAFRJREFUSMdjEAQCJSgAsRnQwQhRoIQEyFcgiASwKhB2FHbEq4CgCTRWEAoFaVgA/RWUA8HIVdABBagKBAXpqWAUjAJsAD0TjyoYOAWITIwj49JOAQBp2CsE/RoLLwAAAABJRU5ErkJggg==";

const stateDocument = (motion) =>
  JSON.stringify({
    schemaVersion: 1,
    instances: [],
    settings: {
      onboardingDone: true,
      glass: 75,
      motion,
      snapshots: false,
      displayName: "Spieler",
      publicProfile: { id: "0123456789abcdef0123456789abcdef", name: "Kest_Fan", skin: SKIN, skinModel: "default" },
      banner: { preset: "sunset", pixels: "", revision: "5b1c1f0e-7d3a-4c1e-9a55-1f2e3d4c5b6a" },
    },
  });

// clicks the button whose text, or the text of its first label, is `text`
const clickText = (selector, text) =>
  `const b = [...document.querySelectorAll(${JSON.stringify(selector)})].find(
     (e) => e.textContent.trim() === ${JSON.stringify(text)} || e.querySelector("span")?.textContent.trim() === ${JSON.stringify(text)});
   if (!b) throw new Error("no button " + ${JSON.stringify(text)}); b.click(); return null;`;

// the other client's window of the screen "covered"
let cover = null;

// In order: each screen is reached from the one before it.
const screens = [
  { name: "sign-in", enter: async () => {} },
  {
    name: "workspace",
    enter: async (launcher) => {
      await launcher.execute(clickText("button", "Ohne Anmeldung ansehen"));
      await waitFor(() => launcher.execute("return !!document.querySelector('.workspace .skin-stage')"), { timeout: 10000, what: "workspace" });
      // the 3D code loads on demand: measure once the stage has sized its canvas (a bare one is 300 x 150)
      await waitFor(
        () => launcher.execute("const c = document.querySelector('.skin-canvas'); return (!!c && c.height !== 150) || !!document.querySelector('.skin-fallback')"),
        { timeout: 20000, what: "3D stage" },
      );
    },
  },
  { name: "library", enter: (launcher) => launcher.execute(clickText(".nav-item", "Meine Instanzen")) },
  { name: "banners", enter: (launcher) => launcher.execute(clickText(".nav-item", "Banner")) },
  { name: "settings", enter: (launcher) => launcher.execute(clickText(".nav-item", "Einstellungen")) },
  {
    name: "minimised",
    enter: async (launcher) => {
      await launcher.execute(clickText(".nav-item", "Übersicht"));
      await sleep(SETTLE_MS);
      await launcher.invoke("window_action", { action: "minimize" });
    },
  },
  {
    name: "covered",
    // back from the task bar, then another client's window over the whole screen
    enter: async () => {
      const id = execFileSync("xdotool", ["search", "--name", "^Kest Client$"], { encoding: "utf8" }).trim().split("\n")[0];
      execFileSync("xdotool", ["windowactivate", id]);
      await sleep(SETTLE_MS);
      cover = spawn("xmessage", ["-geometry", "1920x1080+0+0", "cover"], { stdio: "ignore" });
    },
  },
];

// Share of one core used by the process and its descendants over the next `seconds`.
async function idleShare(pid) {
  const before = new Map([pid, ...children(pid)].map((p) => [p, cpuTicks(p)]));
  const start = performance.now();
  await sleep(seconds * 1000);
  const elapsed = (performance.now() - start) / 1000;
  let used = 0;
  for (const p of [pid, ...children(pid)]) used += cpuTicks(p) - (before.get(p) ?? 0);
  return (100 * used) / ticksPerSecond / elapsed;
}

async function run(motion) {
  const data = mkdtempSync(join(tmpdir(), "kest-idle-data-"));
  mkdirSync(join(data, "app.lumoclient.launcher"), { recursive: true });
  writeFileSync(join(data, "app.lumoclient.launcher", "state.json"), stateDocument(motion));
  const launcher = await startLauncher({ env: { XDG_DATA_HOME: data } });
  try {
    await launcher.setRect({ x: 0, y: 0, width: 1440, height: 940 });
    await waitFor(() => launcher.execute("return !!document.querySelector('.login-screen')"), { timeout: 20000, what: "sign-in layout" });
    const pid = Number(execFileSync("pgrep", ["-n", "-f", `^${LAUNCHER}`], { encoding: "utf8" }).trim());
    for (const screen of screens) {
      await screen.enter(launcher);
      if (only.length > 0 && !only.includes(screen.name)) continue;
      await sleep(SETTLE_MS);
      const share = await idleShare(pid);
      const hidden = ["minimised", "covered"].includes(screen.name) ? `, page ${await launcher.execute("return document.visibilityState")}` : "";
      console.log(
        `${screen.name.padEnd(10)} motion ${motion ? "on " : "off"}  ${share.toFixed(1).padStart(6)} % of one core over ${seconds} s${hidden}  (load average ${loadAverage()})`,
      );
    }
  } finally {
    cover?.kill();
    cover = null;
    await launcher.close();
    rmSync(data, { recursive: true, force: true });
  }
}

console.log(
  `${availableParallelism()} cores, compositing ${process.env.WEBKIT_DISABLE_COMPOSITING_MODE === "1" ? "off" : "on"}, load average at start ${loadAverage()}`,
);
console.log("goals: motion off, minimised and covered ≤ 1 %; motion on: sign-in ≤ 5 % (its pictures cross-fade every 7 s), workspace ≤ 25 %");
for (const motion of [true, false]) await run(motion);
