// The window's backdrop on the X screen: without a compositing manager the window is opaque and
// leaves no stale pixels behind closed dialogs and notices; with one, the glass setting lets the
// desktop show through; the window follows a compositor that starts or stops while it is up.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { makeHome } from "../bridge/harness.mjs";
import { instanceRecord, painted, screenPixel, screenRegion, screenSettled, startCompositor, startLauncher, waitFor } from "./webdriver.mjs";

const SHOTS = process.env.KEST_SHOTS ?? join(tmpdir(), "kest-shots");
mkdirSync(SHOTS, { recursive: true });

const FRAME = [6, 10, 18];
// a desktop colour far from the frame's
const DESKTOP = [200, 40, 160];

const NORDWELT = instanceRecord("67e55044-10b1-426f-9247-bb680e5fe0c8", "Nordwelt");
const SUEDWELT = instanceRecord("0f8fad5b-d9cb-469f-a165-70867728950e", "Südwelt");

async function openWorkspace({ glass, instances = [NORDWELT] }) {
  const home = makeHome();
  mkdirSync(home.dataDir, { recursive: true });
  const settings = { onboardingDone: true, glass, motion: true, snapshots: false, displayName: "Spieler", updateChecks: false };
  writeFileSync(join(home.dataDir, "state.json"), JSON.stringify({ schemaVersion: 1, instances, settings }));
  const launcher = await startLauncher({ env: { XDG_DATA_HOME: home.env.XDG_DATA_HOME } });
  const close = async () => {
    await launcher.close();
    home.cleanup();
  };

  try {
    await waitFor(() => launcher.execute("return document.querySelector('.login-screen .text-button') !== null"), {
      timeout: 15000,
      what: "sign-in layout",
    });
    await launcher.click(".login-screen .text-button");
    await waitFor(() => launcher.execute("return document.querySelector('.workspace') !== null"), { what: "workspace" });
    await settle(launcher);
  } catch (error) {
    await close();
    throw error;
  }
  return { launcher, close };
}

// Until no transition or animation runs and the paint has reached the screen, where the checks look:
// the main area and what opens over it (the profile's figure beside it moves on its own).
async function settle(launcher) {
  await waitFor(() => launcher.execute("return document.getAnimations().length === 0"), { what: "animations to end" });
  await painted(launcher);
  await screenSettled(await elementRect(launcher, ".main-content"));
}

// The screen rectangle of the window's inside.
async function windowRect(launcher) {
  const { x, y, width, height } = await launcher.rect();
  return { x, y, width, height };
}

// The screen rectangle of a page element, inside the window.
async function elementRect(launcher, css) {
  const win = await launcher.rect();
  const r = await launcher.execute(
    "const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };",
    [css],
  );
  return { x: Math.floor(win.x + r.x), y: Math.floor(win.y + r.y), width: Math.ceil(r.width), height: Math.ceil(r.height) };
}

// Pixels of `rect` inside a grab of `area` (both screen rectangles).
function crop(grab, area, rect) {
  const out = Buffer.alloc(rect.width * rect.height * 3);
  for (let row = 0; row < rect.height; row++) {
    const from = ((rect.y - area.y + row) * area.width + (rect.x - area.x)) * 3;
    grab.copy(out, row * rect.width * 3, from, from + rect.width * 3);
  }
  return out;
}

// Pixels whose colour differs by more than `tolerance` in a channel.
function changedPixels(a, b, tolerance = 6) {
  let changed = 0;
  for (let i = 0; i < a.length; i += 3)
    if (Math.abs(a[i] - b[i]) > tolerance || Math.abs(a[i + 1] - b[i + 1]) > tolerance || Math.abs(a[i + 2] - b[i + 2]) > tolerance)
      changed++;
  return changed;
}

function shot(rect, name) {
  execFileSync("import", ["-window", "root", "-crop", `${rect.width}x${rect.height}+${rect.x}+${rect.y}`, join(SHOTS, name)]);
}

const near = (pixel, colour, tolerance = 12) => pixel.every((c, i) => Math.abs(c - colour[i]) <= tolerance);

// A point of the bare frame: the main area's empty lower right corner.
async function framePoint(launcher) {
  const main = await elementRect(launcher, ".main-content");
  return [main.x + main.width - 12, main.y + main.height - 12];
}

// Opens and closes the about dialog; returns how many pixels of its place differ from before.
async function dialogLeftovers(launcher, name) {
  const area = await windowRect(launcher);
  const before = screenRegion(area);
  await launcher.click(".sidebar-bottom .nav-item.muted");
  await waitFor(() => launcher.execute("return document.querySelector('.modal') !== null"), { what: "about dialog" });
  await settle(launcher);
  const place = await elementRect(launcher, ".modal");
  const open = crop(screenRegion(area), area, place);
  shot(area, `${name}-dialog-open.png`);
  await launcher.click(".modal .button.primary");
  await waitFor(() => launcher.execute("return document.querySelector('[role=dialog]') === null"), { what: "dialog closed" });
  await settle(launcher);
  shot(area, `${name}-dialog-closed.png`);
  const was = crop(before, area, place);
  assert.ok(changedPixels(was, open) > (place.width * place.height) / 4, "the open dialog shows on the screen");
  return changedPixels(was, crop(screenRegion(area), area, place));
}

// The root window's picture in one colour; a compositing manager draws the desktop from it.
function paintDesktop() {
  execFileSync("hsetroot", ["-solid", `#${DESKTOP.map((c) => c.toString(16).padStart(2, "0")).join("")}`]);
}

// The view blends translucent paint over the pixels it already holds and starts afresh only at a
// new size; a resize there and back shows what the current backdrop lets through.
async function repaintAfresh(launcher) {
  const { width, height } = await launcher.rect();
  await launcher.setRect({ width: width - 40, height: height - 40 });
  await launcher.setRect({ width, height });
  await settle(launcher);
}

describe("the window without a compositing manager", () => {
  it("is opaque in the frame colour and leaves nothing of a closed dialog behind", async () => {
    const { launcher, close } = await openWorkspace({ glass: 74 });
    try {
      const [x, y] = await framePoint(launcher);
      assert.ok(near(screenPixel(x, y), FRAME), `frame ${screenPixel(x, y)}`);
      assert.equal(await dialogLeftovers(launcher, "plain"), 0);
    } finally {
      await close();
    }
  });

  it("leaves nothing of a notice behind once it has gone", async () => {
    const { launcher, close } = await openWorkspace({ glass: 74, instances: [NORDWELT, SUEDWELT] });
    try {
      await launcher.click(".nav .nav-item:nth-child(2)");
      await waitFor(() => launcher.execute("return document.querySelector('.nav-item.active')?.innerText.includes('Instanzen')"), {
        what: "library",
      });
      await settle(launcher);
      const area = await windowRect(launcher);
      const before = screenRegion(area);
      await launcher.click(".sidebar-instance:nth-child(2) .sidebar-instance-open");
      await launcher.click("[aria-label='Weitere Instanzaktionen']");
      await launcher.click(".menu-item.danger");
      await launcher.click(".modal .button.danger");
      await waitFor(() => launcher.execute("return document.querySelector('.toast') !== null"), { what: "notice" });
      await settle(launcher);
      const place = await elementRect(launcher, ".toast");
      shot(area, "plain-notice.png");
      await waitFor(() => launcher.execute("return document.querySelector('.toast') === null"), { timeout: 12000, what: "notice to go" });
      await settle(launcher);
      shot(area, "plain-notice-gone.png");
      assert.equal(changedPixels(crop(before, area, place), crop(screenRegion(area), area, place)), 0);
    } finally {
      await close();
    }
  });
});

describe("the window over a compositing manager", () => {
  it("lets the desktop show through the frame at glass 0 and not at glass 100", async () => {
    paintDesktop();
    const compositor = await startCompositor();
    try {
      for (const [glass, expected] of [
        [0, DESKTOP],
        [100, FRAME],
      ]) {
        const { launcher, close } = await openWorkspace({ glass });
        try {
          await repaintAfresh(launcher);
          const [x, y] = await framePoint(launcher);
          const pixel = screenPixel(x, y);
          assert.ok(near(pixel, expected), `frame at glass ${glass}: ${pixel}`);
          shot(await windowRect(launcher), `composited-glass-${glass}.png`);
        } finally {
          await close();
        }
      }
    } finally {
      await compositor.stop();
    }
  });

  it("turns see-through when a compositor starts and opaque without ghosts when it stops", async () => {
    paintDesktop();
    const { launcher, close } = await openWorkspace({ glass: 0 });
    let compositor;
    try {
      let [x, y] = await framePoint(launcher);
      assert.ok(near(screenPixel(x, y), FRAME), `before ${screenPixel(x, y)}`);
      compositor = await startCompositor();
      // the window turns see-through once it has seen the compositor come
      await waitFor(
        async () => {
          await repaintAfresh(launcher);
          [x, y] = await framePoint(launcher);
          return near(screenPixel(x, y), DESKTOP);
        },
        { timeout: 15000, what: "a see-through frame" },
      );
      await compositor.stop();
      compositor = undefined;
      await waitFor(() => near(screenPixel(x, y), FRAME), { what: "the opaque frame again" });
      await settle(launcher);
      assert.equal(await dialogLeftovers(launcher, "switched"), 0);
    } finally {
      await compositor?.stop();
      await close();
    }
  });
});
