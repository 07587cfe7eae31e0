// The title bar under real X input (xdotool), where the window manager takes the pointer once a
// window move starts: a double click on the empty bar toggles maximise, a drag moves the window.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { makeHome } from "../bridge/harness.mjs";
import { dragPointer, launcherWindow, sleep, startLauncher, waitFor } from "./webdriver.mjs";

const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8" });
const frame = (rect) => ({ x: rect.x, y: rect.y, width: rect.width, height: rect.height });
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
const MAXIMIZED = /_NET_WM_STATE_MAXIMIZED_VERT/;

// Every value of the window's state property from now on, as the window manager writes it.
function watchState(id) {
  const spy = spawn("xprop", ["-id", id, "-spy", "_NET_WM_STATE"], { stdio: ["ignore", "pipe", "ignore"] });
  let text = "";
  spy.stdout.on("data", (chunk) => (text += chunk));
  return {
    maximized: () => text.split("\n").filter(Boolean).map((line) => MAXIMIZED.test(line)),
    stop: () => spy.kill(),
  };
}

// A point of the empty bar in window coordinates, just right of the brand: on the bar at every width.
async function emptyBarPoint(launcher) {
  const point = await launcher.execute(`
    const bar = document.querySelector(".title-bar").getBoundingClientRect();
    const brand = document.querySelector(".brand").getBoundingClientRect();
    const x = Math.round(brand.right + 40), y = Math.round(bar.top + bar.height / 2);
    return { x, y, onBar: document.elementFromPoint(x, y) === document.querySelector(".title-bar") };`);
  assert.ok(point.onBar, JSON.stringify(point));
  return point;
}

describe("the title bar under real pointer input", () => {
  let launcher, id;

  async function untilFrame(wanted, what) {
    await waitFor(async () => same(frame(await launcher.rect()), wanted), { timeout: 5000, what }).catch(async (error) => {
      throw new Error(`${error.message}; now ${JSON.stringify(await launcher.rect())}`);
    });
  }
  // the page is laid out for the new frame too: points read from it are the window's
  async function place(rect) {
    await launcher.setRect(rect);
    await untilFrame(rect, `the frame ${JSON.stringify(rect)}`);
    await waitFor(async () => same(await launcher.execute("return [innerWidth, innerHeight]"), [rect.width, rect.height]), {
      what: `the page laid out at ${rect.width} x ${rect.height}`,
    });
  }

  before(async () => {
    launcher = await startLauncher();
    await waitFor(async () => await launcher.execute("return document.querySelector('.title-bar') !== null"), {
      timeout: 15000,
      what: "the title bar",
    });
    id = await launcherWindow();
    await place({ x: 200, y: 100, width: 1200, height: 800 });
  });
  after(async () => {
    await launcher.close();
  });

  // what the window manager says
  const maximized = () => MAXIMIZED.test(execFileSync("xprop", ["-id", id, "_NET_WM_STATE"], { encoding: "utf8" }));
  // the state and the frame that goes with it: the whole screen, as the X server has it
  function shownMaximized() {
    if (!maximized()) return false;
    const [width, height] = xdotool("getdisplaygeometry").trim().split(" ").map(Number);
    const geometry = Object.fromEntries(
      xdotool("getwindowgeometry", "--shell", id).trim().split("\n").map((line) => line.split("=")).map(([k, v]) => [k, Number(v)]),
    );
    return same([geometry.X, geometry.Y, geometry.WIDTH, geometry.HEIGHT], [0, 0, width, height]);
  }

  const doubleClick = ({ x, y }, delay = 90) =>
    xdotool("mousemove", "--window", id, x, y, "click", "--repeat", 2, "--delay", delay, 1);

  for (const gap of [0, 300, 1000]) {
    it(`a double click on the empty bar maximises; one more ${gap} ms after it shows so restores`, async () => {
      // each case from a window in its normal state, whatever the one before left
      if (maximized()) {
        await launcher.invoke("plugin:window|internal_toggle_maximize");
        await waitFor(() => !maximized(), { what: "restored before the case" });
      }
      await place({ x: 200, y: 100, width: 1200, height: 800 });
      const before = frame(await launcher.rect());
      const point = await emptyBarPoint(launcher);
      doubleClick(point);
      await waitFor(shownMaximized, { timeout: 5000, interval: 10, what: "the maximised state and frame" });
      // the person's pause between the two double clicks
      await sleep(gap);
      doubleClick(point);
      await waitFor(async () => !maximized() && same(frame(await launcher.rect()), before), {
        timeout: 5000,
        what: `the earlier frame ${JSON.stringify(before)}, not maximised`,
      }).catch(async (error) => {
        throw new Error(`${error.message}; now ${JSON.stringify(await launcher.rect())}, maximised ${maximized()}`);
      });
    });
  }

  it("a double click on the maximise button toggles twice: both calls answer and the frame stays", async () => {
    // Across the screen's top the button stays where it is, on the screen and in the window, when
    // the window maximises: a press read against the old frame and a release against the new one
    // still meet the same button.
    await place({ x: 0, y: 0, width: 1920, height: 800 });
    const before = frame(await launcher.rect());
    const button = await launcher.execute(`
      const box = document.querySelector('[aria-label="Fenster maximieren"]').getBoundingClientRect();
      return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`);
    const state = watchState(id);
    try {
      await waitFor(() => state.maximized().length > 0, { what: "the state watch" });
      doubleClick(button, 120);
      await waitFor(() => state.maximized().join().match(/true(,true)*,false/), {
        timeout: 5000,
        what: "maximised by the first call, then restored by the second",
      });
    } finally {
      state.stop();
    }
    // answered after both toggles, which answer in order
    assert.deepEqual(await launcher.invoke("plugin:window|is_maximized"), { ok: false });
    assert.deepEqual(frame(await launcher.rect()), before);
    assert.equal(await launcher.execute("return document.querySelector('.toast')?.textContent ?? null"), null);
    await place({ x: 200, y: 100, width: 1200, height: 800 });
  });

  it("a drag from the bar moves the window by the pointer's way", async () => {
    const before = frame(await launcher.rect());
    const point = await emptyBarPoint(launcher);
    const start = { x: before.x + point.x, y: before.y + point.y };
    const way = { x: 150, y: 90 };
    const end = { x: start.x + way.x, y: start.y + way.y };
    const wanted = { ...before, x: before.x + way.x, y: before.y + way.y };
    await dragPointer(start, end, () => launcher.rect(), wanted);
    assert.deepEqual(frame(await launcher.rect()), wanted);
    assert.equal(maximized(), false);
  });
});

// The window manager takes a drag's release, so the page never sees it: a press soon after at the
// same place of the page must still start a new click run. The double-click time is long here, so
// that every press of a case falls within it however slow the machine is.
describe("a press after a drag of the title bar", () => {
  const START = { x: 200, y: 100, width: 1200, height: 800 };
  let launcher, id, home, point;

  const maximized = () => MAXIMIZED.test(execFileSync("xprop", ["-id", id, "_NET_WM_STATE"], { encoding: "utf8" }));
  // the page's primary presses from now on, and whether each was on the bar itself
  const recordPresses = () =>
    launcher.execute(`
      window.__presses = [];
      if (!window.__recording) {
        window.__recording = true;
        addEventListener("mousedown", (e) => e.button === 0 && window.__presses.push(e.target === document.querySelector(".title-bar")), true);
      }
      return null;`);
  const presses = () => launcher.execute("return window.__presses");
  // the page has seen `count` presses on the bar, and every call they made has been answered
  async function handled(count) {
    await waitFor(async () => (await presses()).length >= count, { what: `${count} presses in the page` });
    assert.deepEqual(await presses(), Array(count).fill(true), "each press on the bar");
    return (await launcher.invoke("plugin:window|is_maximized")).ok;
  }
  async function dragBy(way) {
    const before = frame(await launcher.rect());
    const start = { x: before.x + point.x, y: before.y + point.y };
    await dragPointer(start, { x: start.x + way.x, y: start.y + way.y }, () => launcher.rect(), {
      x: before.x + way.x,
      y: before.y + way.y,
    });
  }

  before(async () => {
    home = makeHome();
    mkdirSync(join(home.env.XDG_CONFIG_HOME, "gtk-3.0"), { recursive: true });
    writeFileSync(join(home.env.XDG_CONFIG_HOME, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-double-click-time=60000\n");
    launcher = await startLauncher({ env: { XDG_DATA_HOME: home.env.XDG_DATA_HOME, XDG_CONFIG_HOME: home.env.XDG_CONFIG_HOME } });
    await waitFor(async () => await launcher.execute("return document.querySelector('.title-bar') !== null"), {
      timeout: 15000,
      what: "the title bar",
    });
    id = await launcherWindow();
  });
  after(async () => {
    await launcher.close();
    home.cleanup();
  });

  // each case from the normal frame, with a press run that starts at the drag
  async function fresh() {
    if (maximized()) {
      await launcher.invoke("plugin:window|internal_toggle_maximize");
      await waitFor(() => !maximized(), { what: "restored before the case" });
    }
    await launcher.setRect(START);
    await waitFor(async () => same(frame(await launcher.rect()), START), { what: "the start frame" });
    await waitFor(async () => same(await launcher.execute("return [innerWidth, innerHeight]"), [START.width, START.height]), {
      what: "the page laid out",
    });
    point = await emptyBarPoint(launcher);
    // a press far from the case's point ends the run of the case before
    await recordPresses();
    xdotool("mousemove", "--window", id, point.x + 100, point.y, "click", 1);
    assert.equal(await handled(1), false);
    await recordPresses();
  }

  it("a single click right after a drag leaves the window as it is", async () => {
    await fresh();
    await dragBy({ x: 120, y: 70 });
    const moved = frame(await launcher.rect());
    xdotool("mousemove", "--window", id, point.x, point.y, "click", 1);
    assert.equal(await handled(2), false, "not maximised");
    assert.equal(maximized(), false);
    assert.deepEqual(frame(await launcher.rect()), moved);
  });

  it("a double click right after a drag maximises on its second press, and only once", async () => {
    await fresh();
    await dragBy({ x: -80, y: 60 });
    xdotool("mousemove", "--window", id, point.x, point.y, "click", "--repeat", 2, "--delay", 90, 1);
    await waitFor(maximized, { what: "maximised" });
    assert.equal(await handled(3), true, "maximised after both presses");
    assert.equal(maximized(), true);
  });
});
