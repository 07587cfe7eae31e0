// The skin stage in the real window: the 3D figure with the stored skin, and the text fallback
// when the view has no WebGL.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { enterWorkspace, painted, screenSettled, startLauncher, waitFor } from "./webdriver.mjs";

// pictures for looking at the screen; kept out of the repository
const SHOTS = process.env.KEST_SHOTS ?? join(tmpdir(), "kest-shots");
mkdirSync(SHOTS, { recursive: true });

// 64 x 64: red shirt, blue trousers, dark hair
const SKIN = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAEAAAABABAMAAABYR2ztAAAAG1BMVEUAAADInXorHRT///8dXi4vPWawQT7o4tARERGWQTXvAAAAAXRSTlMAQObYZgAAAFRJREFUSMdjEAQCJSgAsRnQwQhRoIQEyFcgiASwKhB2FHbEq4CgCTRWEAoFaVgA/RWUA8HIVdABBagKBAXpqWAUjAJsAD0TjyoYOAWITIwj49JOAQBp2CsE/RoLLwAAAABJRU5ErkJggg==";

function stateWith(settings) {
  return JSON.stringify({
    schemaVersion: 1,
    instances: [],
    settings: { onboardingDone: true, glass: 100, motion: false, snapshots: false, displayName: "Spieler", ...settings },
  });
}

// A launcher whose data folder holds the given state document.
async function launcherWith(document, env = {}) {
  const data = mkdtempSync(join(tmpdir(), "kest-skin-data-"));
  mkdirSync(join(data, "app.lumoclient.launcher"), { recursive: true });
  writeFileSync(join(data, "app.lumoclient.launcher", "state.json"), document);
  const launcher = await startLauncher({ env: { XDG_DATA_HOME: data, ...env } });
  await enterWorkspace(launcher);
  await waitFor(async () => launcher.execute("return !!document.querySelector('.skin-canvas')"), { what: "skin stage" });
  return launcher;
}

// The stage's rectangle on the X screen.
async function stageArea(launcher) {
  const rect = await launcher.rect();
  const stage = await launcher.execute(
    "const r = document.querySelector('.skin-stage').getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }",
  );
  return { x: Math.round(rect.x + stage.x), y: Math.round(rect.y + stage.y), width: Math.round(stage.width), height: Math.round(stage.height) };
}

// The stage's pixels on the X screen, kept as `name` when given.
async function stageShot(launcher, name) {
  const { x, y, width, height } = await stageArea(launcher);
  const picture = execFileSync("import", ["-window", "root", "-crop", `${width}x${height}+${x}+${y}`, "png:-"], { maxBuffer: 64 * 1024 * 1024 });
  if (name) writeFileSync(join(SHOTS, name), picture);
  // distinct colours in the picture: a drawn figure has many, an empty stage few
  const colours = Number(execFileSync("identify", ["-format", "%k", "-"], { input: picture, encoding: "utf8" }));
  return { colours };
}

// The stage once the viewer has set up: the 3D view when the page has WebGL, else the fallback.
// Either branch is checked here; returns true when the 3D figure is there to look at.
async function stageSettled(launcher, t) {
  // the viewer sizes its canvas to the stage (a bare canvas is 300 x 150), or the fallback shows
  await waitFor(
    async () => launcher.execute("const c = document.querySelector('.skin-canvas'); return c.height !== 150 || !!document.querySelector('.skin-fallback')"),
    { timeout: 10000, what: "3D view" },
  );
  const webgl = await launcher.execute("const c = document.createElement('canvas'); return !!(c.getContext('webgl2') ?? c.getContext('webgl'))");
  const fallback = await launcher.execute("return document.querySelector('.skin-fallback')?.textContent ?? null");
  const hidden = await launcher.execute("return document.querySelector('.skin-canvas').hidden");
  if (webgl) {
    assert.equal(fallback, null, "the page has WebGL, yet the stage shows the fallback");
    assert.equal(hidden, false, "the page has WebGL, yet the canvas is hidden");
    await launcher.execute(COUNT_DRAWS);
    // the figure is on the screen, and the viewer has stopped drawing
    await waitFor(async () => (await stageShot(launcher)).colours > 40, { timeout: 10000, what: "the figure on the stage" });
    await drawsStill(launcher);
    return true;
  }
  // this view has no WebGL: the fallback must stand in for the canvas
  assert.equal(fallback, "3D benötigt WebGL");
  assert.equal(hidden, true);
  t.diagnostic("no WebGL in this view: the fallback was checked instead of the 3D figure");
  return false;
}

describe("skin stage in the window", () => {
  let launcher;
  after(async () => launcher?.close());

  it("draws the stored public skin as a 3D figure", async (t) => {
    const profile = { id: "0123456789abcdef0123456789abcdef", name: "Kest_Fan", skin: SKIN, skinModel: "default" };
    launcher = await launcherWith(stateWith({ publicProfile: profile }));
    if (await stageSettled(launcher, t)) {
      const { colours } = await stageShot(launcher, "window-skin-stage.png");
      assert.ok(colours > 40, `the stage shows ${colours} colours`);
    }
    assert.equal(await launcher.execute("return document.querySelector('.profile-panel h2')?.textContent"), "Kest_Fan");
  });
});

describe("skin stage without WebGL", () => {
  let launcher;
  after(async () => launcher?.close());

  it("shows the fallback text in place of the canvas", async () => {
    launcher = await launcherWith(stateWith({}));
    // take WebGL away from the page before the viewer is created
    await launcher.execute(`
      const original = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/.test(kind) ? null : original.call(this, kind, ...rest);
      };`);
    await launcher.execute("[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Banner').click()");
    await waitFor(async () => launcher.execute("return document.querySelector('.skin-fallback')?.textContent ?? null"), {
      timeout: 10000,
      what: "fallback",
    }).then((text) => assert.equal(text, "3D benötigt WebGL"));
    assert.equal(await launcher.execute("return document.querySelector('.skin-canvas').hidden"), true);
    await stageShot(launcher, "window-skin-fallback.png");
  });
});

describe("skin stage with a broken skin picture", () => {
  let launcher;
  after(async () => launcher?.close());

  it("shows the fallback and leaves the panel usable", async () => {
    launcher = await launcherWith(stateWith({ skin: "data:image/png;base64,AAAAAAAA" }));
    await waitFor(async () => launcher.execute("return document.querySelector('.skin-fallback')?.textContent ?? null"), {
      timeout: 10000,
      what: "fallback",
    }).then((text) => assert.equal(text, "3D benötigt WebGL"));
    await launcher.execute("[...document.querySelectorAll('.profile-panel button')].find((b) => b.textContent.trim() === 'Profil anpassen').click()");
    await waitFor(async () => launcher.execute("return document.querySelector('[role=dialog] h2')?.textContent ?? null"), {
      what: "profile dialog",
    }).then((title) => assert.equal(title, "Dein Minecraft-Profil"));
  });
});

describe("skin stage with a cape", () => {
  let launcher;
  after(async () => launcher?.close());

  it("wears the saved banner as a cape, seen from behind on the banner page", async (t) => {
    const profile = { id: "0123456789abcdef0123456789abcdef", name: "Kest_Fan", skin: SKIN, skinModel: "default" };
    const banner = { preset: "sunset", pixels: "", revision: "5b1c1f0e-7d3a-4c1e-9a55-1f2e3d4c5b6a" };
    launcher = await launcherWith(stateWith({ publicProfile: profile, banner }));
    await launcher.execute("[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Banner').click()");
    if (!(await stageSettled(launcher, t))) return;
    const back = await stageShot(launcher, "window-skin-cape.png");
    assert.ok(back.colours > 40, `the stage shows ${back.colours} colours`);
  });
});

// WebGL draw calls of the page from now on, counted on the context prototypes (once per page).
const COUNT_DRAWS = `
  if (window.__draws !== undefined) return null;
  window.__draws = 0;
  for (const context of [WebGLRenderingContext, WebGL2RenderingContext])
    for (const name of ["drawElements", "drawArrays"]) {
      const original = context.prototype[name];
      context.prototype[name] = function (...args) { window.__draws++; return original.apply(this, args); };
    }
  return null;`;
const draws = (launcher) => launcher.execute("return window.__draws");

// Waits until the page has drawn nothing for 300 ms: the frames that were due are drawn.
async function drawsStill(launcher) {
  let last = await draws(launcher);
  let still = 0;
  await waitFor(
    async () => {
      const now = await draws(launcher);
      still = now === last ? still + 1 : 0;
      last = now;
      return still >= 6;
    },
    { timeout: 10000, what: "the stage to stop drawing" },
  );
}

// Presses a key on the focused canvas and waits until the page has drawn the frame it causes.
async function keyDrawn(launcher, value) {
  const before = await draws(launcher);
  await launcher.actions([{ type: "key", id: "keys", actions: [{ type: "keyDown", value }, { type: "keyUp", value }] }]);
  await waitFor(async () => (await draws(launcher)) > before, { what: "a frame after the key" });
}

describe("skin stage at rest", () => {
  let launcher;
  after(async () => launcher?.close());

  it("draws only when something changes, and keeps the figure through repaints around it", async (t) => {
    const profile = { id: "0123456789abcdef0123456789abcdef", name: "Kest_Fan", skin: SKIN, skinModel: "default" };
    launcher = await launcherWith(stateWith({ publicProfile: profile, motion: false }));
    if (!(await stageSettled(launcher, t))) return;
    const before = await draws(launcher);
    // nothing may be drawn within this pause
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal(await draws(launcher), before, "frames drawn while nothing changed");

    // a turn by key is drawn, and then the stage is still again
    await launcher.execute("document.querySelector('.skin-canvas').focus(); return null");
    await keyDrawn(launcher, "\uE014");
    const afterKey = await draws(launcher);
    // nothing may be drawn within this pause
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(await draws(launcher), afterKey, "frames drawn after the turn");

    // the page around the canvas repaints; the figure drawn before stays on the stage
    await launcher.execute("document.querySelector('.skin-halo').style.opacity = '0.9'; return null");
    await painted(launcher);
    await screenSettled(await stageArea(launcher));
    const { colours } = await stageShot(launcher, "window-skin-still.png");
    assert.ok(colours > 40, `the stage shows ${colours} colours`);
  });
});

describe("skin stage drawing only the figure's region", () => {
  let launcher;
  after(async () => launcher?.close());

  it("leaves the same pixels as a frame drawn whole, also where the figure was before", async (t) => {
    const profile = { id: "0123456789abcdef0123456789abcdef", name: "Kest_Fan", skin: SKIN, skinModel: "default" };
    launcher = await launcherWith(stateWith({ publicProfile: profile, motion: false, banner: { preset: "sunset", pixels: "", revision: "5b1c1f0e-7d3a-4c1e-9a55-1f2e3d4c5b6a" } }));
    await launcher.setRect({ width: 1440, height: 940 });
    if (!(await stageSettled(launcher, t))) return;
    const pixels = () => launcher.execute("return document.querySelector('.skin-canvas').toDataURL()");

    // turns by key: each frame draws where the figure is and was, the rest is left from before
    await launcher.execute("document.querySelector('.skin-canvas').focus(); return null");
    const [left, right] = ["\uE012", "\uE014"];
    for (const value of [right, right, right, right, left, right, right]) await keyDrawn(launcher, value);
    await drawsStill(launcher);
    const turned = await pixels();

    // a resize draws the whole canvas: back at the same size, the same pose shows the same pixels
    const size = () => launcher.execute("const c = document.querySelector('.skin-canvas'); return c.width + 'x' + c.height");
    const before = await size();
    await launcher.setRect({ width: 1300, height: 940 });
    await waitFor(async () => (await size()) !== before, { what: "the stage resized" });
    await launcher.setRect({ width: 1440, height: 940 });
    await waitFor(async () => (await size()) === before, { what: "the stage at its size again" });
    await drawsStill(launcher);
    assert.equal(await pixels(), turned, "a frame drawn in part differs from one drawn whole");
  });
});
