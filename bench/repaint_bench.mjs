// Repaint benchmark: CPU of the launcher's processes for one repaint of the sign-in picture column,
// with the carousel paused, in three cases that alternate round by round:
//   fade step   two pictures at part opacity, what each step of a cross-fade paints
//   plain fill  an opaque box of one colour over the same rectangle: the same area with nothing to draw
//   small box   a 100 x 100 box of one colour: what an update costs beyond its area
// Run by hand: scripts/headless.sh node bench/repaint_bench.mjs [repaints] [WIDTHxHEIGHT ...]
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { LAUNCHER, sleep, startLauncher, waitFor } from "../tests/desktop/webdriver.mjs";
import { children, cpuTicks, loadAverage } from "./processes.mjs";

const repaints = Number(process.argv[2] ?? 30);
const sizes = (process.argv.length > 3 ? process.argv.slice(3) : ["1440x940", "1000x720"]).map((size) => size.split("x").map(Number));
const ROUNDS = 3;
const GAP_MS = 100;
const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));

// a box of one colour over the given rectangle of the window, or over the picture column
const box = (rect) => `
  const r = ${rect ?? "document.querySelector('.login-art').getBoundingClientRect()"};
  const b = document.createElement("div");
  b.id = "bench-box";
  Object.assign(b.style, { position: "fixed", left: r.left + "px", top: r.top + "px", width: r.width + "px", height: r.height + "px", zIndex: 9999, background: "#101010" });
  document.body.append(b);`;
const recolour = `document.getElementById("bench-box").style.background = n % 2 ? "#101010" : "#111111";`;

const cases = [
  {
    name: "fade step",
    setup: "",
    change: `const p = document.querySelectorAll("img.login-art-picture");
      p[0].style.opacity = n % 2 ? "0.5" : "0.6";
      p[1].style.opacity = n % 2 ? "0.5" : "0.4";`,
    teardown: `document.querySelectorAll("img.login-art-picture").forEach((p) => (p.style.opacity = ""));`,
  },
  { name: "plain fill", setup: box(), change: recolour, teardown: `document.getElementById("bench-box").remove();` },
  { name: "small box", setup: box("{ left: 300, top: 300, width: 100, height: 100 }"), change: recolour, teardown: `document.getElementById("bench-box").remove();` },
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function run([width, height]) {
  const data = mkdtempSync(join(tmpdir(), "kest-repaint-data-"));
  mkdirSync(join(data, "app.lumoclient.launcher"), { recursive: true });
  writeFileSync(
    join(data, "app.lumoclient.launcher", "state.json"),
    JSON.stringify({ schemaVersion: 1, instances: [], settings: { onboardingDone: true, glass: 75, motion: true, snapshots: false, displayName: "Spieler" } }),
  );
  const launcher = await startLauncher({ env: { XDG_DATA_HOME: data } });
  try {
    await launcher.setRect({ x: 0, y: 0, width, height });
    await waitFor(() => launcher.execute("return !!document.querySelector('.login-screen')"), { timeout: 20000, what: "sign-in layout" });
    const pid = Number(execFileSync("pgrep", ["-n", "-f", `^${LAUNCHER}`], { encoding: "utf8" }).trim());
    await launcher.execute("document.querySelector('.login-play').click(); return null;");
    const column = await launcher.execute("const r = document.querySelector('.login-art').getBoundingClientRect(); return [r.width, r.height].map(Math.round);");
    console.log(`window ${width} x ${height}: picture column ${column.join(" x ")} px`);
    await sleep(3000);
    const figures = new Map(cases.map(({ name }) => [name, []]));
    for (let round = 0; round < ROUNDS; round++) {
      for (const { name, setup, change, teardown } of cases) {
        await launcher.execute(`${setup} return null;`);
        await sleep(1000);
        const processes = [pid, ...children(pid)];
        const before = processes.map(cpuTicks);
        await launcher.execute(
          `let n = 0; const id = setInterval(() => { ${change} if (++n >= ${repaints}) clearInterval(id); }, ${GAP_MS}); return null;`,
        );
        await sleep(repaints * GAP_MS + 800);
        const used = processes.reduce((sum, p, index) => sum + cpuTicks(p) - before[index], 0);
        figures.get(name).push((1000 * used) / ticksPerSecond / repaints);
        await launcher.execute(`${teardown} return null;`);
      }
    }
    for (const [name, values] of figures)
      console.log(`  ${name.padEnd(10)} ${median(values).toFixed(1).padStart(6)} ms per repaint (rounds: ${values.map((v) => v.toFixed(1)).join(", ")})`);
    console.log(`  (load average ${loadAverage()})`);
  } finally {
    await launcher.close();
    rmSync(data, { recursive: true, force: true });
  }
}

for (const size of sizes) await run(size);
