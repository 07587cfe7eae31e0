// The title bar under real X input (xdotool) while a dialog is open: a drag moves the window, a
// double click on the empty bar maximises, the window buttons minimise, maximise and close, and
// the close saves the document first. Window states and frames are read from the X server.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";
import { makeHome } from "../bridge/harness.mjs";
import { dragPointer, enterWorkspace, instanceRecord, launcherWindow, startLauncher, waitFor } from "./webdriver.mjs";

const stored = JSON.stringify({
  schemaVersion: 1,
  instances: [instanceRecord("67e55044-10b1-426f-9247-bb680e5fe0c8", "Nordwelt")],
  settings: { onboardingDone: true, updateChecks: false, glass: 75, motion: false, snapshots: false, displayName: "Spieler" },
});

const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" }).trim();

function frameOf(window) {
  const info = execFileSync("xwininfo", ["-id", window], { encoding: "utf8" });
  const field = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return { x: field("Absolute upper-left X"), y: field("Absolute upper-left Y"), width: field("Width"), height: field("Height") };
}
const states = (window) => execFileSync("xprop", ["-id", window, "_NET_WM_STATE"], { encoding: "utf8" });
const maximized = (window) => /_NET_WM_STATE_MAXIMIZED_VERT/.test(states(window)) && /_NET_WM_STATE_MAXIMIZED_HORZ/.test(states(window));
const hidden = (window) => /_NET_WM_STATE_HIDDEN/.test(states(window));
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

async function waitForFrame(window, wanted, what) {
  await waitFor(() => same(frameOf(window), wanted), { timeout: 5000, what: `${what}: the frame ${JSON.stringify(wanted)}` }).catch((error) => {
    throw new Error(`${error.message}; now ${JSON.stringify(frameOf(window))}`);
  });
}

// Page points: the middle of a window button, and the bar itself between the brand and the buttons.
const POINTS = `
  const centre = (el) => { const r = el.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }; };
  const bar = document.querySelector(".title-bar").getBoundingClientRect();
  const brand = document.querySelector(".brand").getBoundingClientRect();
  const actions = document.querySelector(".title-actions").getBoundingClientRect();
  const empty = { x: Math.round((brand.right + actions.left) / 2), y: Math.round(bar.top + bar.height / 2) };
  const button = (label) => centre(document.querySelector('.title-bar [aria-label="' + label + '"]'));
  return {
    empty,
    onBar: document.elementFromPoint(empty.x, empty.y) === document.querySelector(".title-bar"),
    minimize: button("Fenster minimieren"),
    maximize: button("Fenster maximieren"),
    close: button("Launcher schließen"),
  };`;

// Records the page's primary presses from now on: whether each was on the bar itself.
const PRESSES = `
  window.__presses = [];
  addEventListener("mousedown", (e) => e.button === 0 && window.__presses.push(e.target === document.querySelector(".title-bar")), true);
  return null;`;

const DIALOGS = [
  { opener: ".sidebar-bottom .nav-item.muted", title: "Ein neuer Raum für Minecraft." },
  { opener: '.sidebar [aria-label="Neue Instanz"]', title: "Neue Instanz" },
];

describe("the title bar while a dialog is open", () => {
  for (const { opener, title } of DIALOGS) {
    it(`moves, maximises, minimises and closes the window over "${title}"`, async () => {
      const home = makeHome();
      mkdirSync(home.dataDir, { recursive: true });
      writeFileSync(join(home.dataDir, "state.json"), stored);
      // a double-click time that every press pair of the test falls within, however slow the machine
      mkdirSync(join(home.env.XDG_CONFIG_HOME, "gtk-3.0"), { recursive: true });
      writeFileSync(join(home.env.XDG_CONFIG_HOME, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-double-click-time=60000\n");
      const env = { XDG_DATA_HOME: home.env.XDG_DATA_HOME, XDG_CONFIG_HOME: home.env.XDG_CONFIG_HOME };
      const launcher = await startLauncher({ env, recordExit: true });
      const dialogTitle = () => launcher.execute("return document.querySelector('[role=dialog] h2')?.textContent ?? null");
      try {
        await enterWorkspace(launcher);
        const window = await launcherWindow();
        await launcher.setRect({ x: 200, y: 100, width: 1200, height: 800 });
        await waitForFrame(window, { x: 200, y: 100, width: 1200, height: 800 }, "the start");
        // read before the dialog opens: the bar's place does not change with it
        const points = await launcher.execute(POINTS);
        assert.ok(points.onBar, JSON.stringify(points));
        await launcher.click(opener);
        await waitFor(async () => (await dialogTitle()) === title, { what: title });
        // xdotool's --window takes coordinates inside the window, which the page fills
        const click = (point, repeat = 1) =>
          xdotool("mousemove", "--window", window, point.x, point.y, "click", "--repeat", repeat, "--delay", 90, 1);

        const start = frameOf(window);
        click(points.empty, 2);
        await waitFor(() => maximized(window), { what: "maximised by a double click on the bar" });
        click((await launcher.execute(POINTS)).maximize);
        await waitFor(() => !maximized(window), { what: "restored by the maximise button" });
        await waitForFrame(window, start, "the restore");
        click(points.maximize);
        await waitFor(() => maximized(window), { what: "maximised by the maximise button" });
        click((await launcher.execute(POINTS)).maximize);
        await waitFor(() => !maximized(window), { what: "restored by the maximise button again" });
        await waitForFrame(window, start, "the second restore");

        click(points.minimize);
        await waitFor(() => hidden(window), { what: "minimised by the minimise button" });
        xdotool("windowactivate", "--sync", window);
        await waitFor(() => !hidden(window), { what: "shown again" });

        const before = frameOf(window);
        const from = { x: before.x + points.empty.x, y: before.y + points.empty.y };
        const way = { x: 150, y: 90 };
        const moved = { ...before, x: before.x + way.x, y: before.y + way.y };
        await dragPointer(from, { x: from.x + way.x, y: from.y + way.y }, () => frameOf(window), moved);
        assert.deepEqual(frameOf(window), moved);
        assert.equal(maximized(window), false);
        assert.equal(await dialogTitle(), title, "the dialog stays open after the drag");

        // The window manager takes the drag's release; the double click at the same place of the
        // page right after it is a run of its own, whose second press lands on the bar too.
        await launcher.execute(PRESSES);
        click(points.empty, 2);
        await waitFor(() => maximized(window), { what: "maximised by a double click after the drag" });
        await waitFor(async () => (await launcher.execute("return window.__presses.length")) === 2, { what: "both presses in the page" });
        assert.equal(await dialogTitle(), title, "the dialog stays open after the double click");
        assert.deepEqual(await launcher.execute("return window.__presses"), [true, true], "both presses on the bar");

        assert.equal(existsSync(join(home.dataDir, "state.backup.json")), false, "nothing saved before the close");
        click((await launcher.execute(POINTS)).close);
        assert.equal(await launcher.exitStatus(), 0);
        assert.ok(existsSync(join(home.dataDir, "state.backup.json")), "the close saved the document");
        const saved = JSON.parse(readFileSync(join(home.dataDir, "state.json"), "utf8"));
        assert.deepEqual(saved.instances.map((i) => i.name), ["Nordwelt"]);
      } finally {
        await launcher.close();
        home.cleanup();
      }
    });
  }
});
